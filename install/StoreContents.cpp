// The store's contents: the entry made, a route file kept under its SHA-256, a stored one
// fetched, checked and put back, and the old contents set aside for the user.
#include "install/Store.h"

#include "core/files/Hex.h"
#include "core/files/Sha256.h"
#include "install/Pack.h"

namespace install {

using files::PathKind;
using files::Status;

Checked<> Transaction::MakeEntry() {
  files::Result<std::string> store = StoreFolder(fs_, true);
  if (!store.ok()) return FromError(store.error, Step::Place, entry_.store);
  for (const std::string& folder : {entry_.store + "\\routes", entry_.folder})
    if (Status failed = fs_.machine.MakeFolderWithRights(folder, StoreRights(fs_)))
      return FromError(*failed, Step::Place, folder);
  return {};
}

Checked<> Transaction::MakeFolders(const std::string& under, const std::string& relative) {
  // The store's "kept" folder and the entry's own under it, then each part of `relative`.
  std::vector<std::string> folders{entry_.store + "\\kept", entry_.Kept(), under};
  for (std::size_t at = relative.find('\\', 1); ; at = relative.find('\\', at + 1)) {
    folders.push_back(under + relative.substr(0, at));
    if (at == std::string::npos) break;
  }
  for (const std::string& folder : folders)
    if (Status failed = fs_.machine.MakeFolderWithRights(folder, StoreRights(fs_)))
      return FromError(*failed, Step::Place, folder);
  return {};
}

namespace {

// Copies `from` (opened so) to a new `to` made with `rights`, taking the size and SHA-256 of the
// bytes it reads; the finished copy goes to `kept` (if set), its source open for a read-back.
files::Result<Content> CopyHashing(System fs, const std::string& from, const std::string& to, files::FolderRights rights,
                                   files::Opening opening = files::Opening::Followed,
                                   std::unique_ptr<files::Copy>* kept = nullptr) {
  using R = files::Result<Content>;
  files::Result<std::unique_ptr<files::Copy>> copy = fs.files.StartCopy(from, to, rights, opening);
  if (!copy.ok()) return R::Fail(copy.error);
  files::Result<files::Sha256> hash = files::Sha256::Create();
  if (!hash.ok()) return R::Fail(hash.error);
  Content content;
  Status hashFailed;
  for (bool done = false; !done;) {
    Status failed = (*copy.value)->Next(
        [&](const char* data, std::size_t n) {
          content.size += n;
          if (!hashFailed) hashFailed = hash.value->Update(data, n);
        },
        done);
    if (failed) return R::Fail(*failed);
    if (hashFailed) return R::Fail(*hashFailed);
  }
  files::Result<files::Digest> digest = hash.value->Final();
  if (!digest.ok()) return R::Fail(digest.error);
  if (Status failed = (*copy.value)->Finish()) return R::Fail(*failed);
  content.sha256 = *digest.value;
  if (kept) *kept = std::move(*copy.value);
  return {content, {}};
}

}  // namespace

// Copies `from` to `to` through `temporary` (made with `rights`), which goes first where an earlier run left it and
// never stays behind a failure; the bytes read must be `expected`. A stored content that is
// missing or not what its name says is store-damaged; a route file that changed while it was
// read is held by whoever changed it.
// After a failed step, on any thread: the failure said is the step's, and a temporary that
// cannot go now goes with the next run's recovery, which removes every temporary of the route and the entry.
// Durably: a temporary that a power loss brought back would read as a run cut short.
void Transaction::DropTemporary(const std::string& temporary) {
  if (!fs_.files.Remove(temporary)) static_cast<void>(fs_.files.FlushFile(FolderOf(temporary)));
}

Checked<> Transaction::CopyThrough(const std::string& from, const std::string& temporary,
                                                const std::string& to, const Content& expected, files::FolderRights rights) {
  if (Checked<> copied = CopyChecked(from, temporary, to, expected, rights); !copied) return copied;
  if (Status failed = fs_.files.PutInPlace(temporary, to)) {
    DropTemporary(temporary);
    return Refusal(*failed, to);
  }
  return {};
}

// The first half of CopyThrough: `temporary` made and checked, not yet moved.
Checked<> Transaction::CopyChecked(const std::string& from, const std::string& temporary,
                                                const std::string& to, const Content& expected,
                                                files::FolderRights rights, std::unique_ptr<files::Copy>* kept) {
  const bool fromStore = from == entry_.Stored(expected);
  if (fs_.files.Inspect(temporary).kind == PathKind::File)
    if (Status failed = fs_.files.Remove(temporary)) return FromError(*failed, Step::Place, temporary);
  files::Result<Content> copied = CopyHashing(fs_, from, temporary, rights, files::Opening::Followed, kept);
  if (!copied.ok()) {
    const bool atSource = copied.error.path == from;
    if (fromStore && atSource && copied.error.code == files::codes::kFileNotFound)
      return Simple(Code::StoreDamaged, from, Step::Place);
    return FromError(copied.error, Step::Place, atSource ? from : to);
  }
  if (*copied.value != expected) {
    if (kept) kept->reset();
    DropTemporary(temporary);
    if (fromStore) return Simple(Code::StoreDamaged, from, Step::Place);
    Problem p = Simple(Code::InUse, from, Step::Place);
    p.inUse.holder = fs_.files.HolderOf(from);
    return p;
  }
  return {};
}

Checked<> Transaction::Fetch(std::size_t row, const Content& content, std::unique_ptr<files::Copy>& copy) {
  const std::string destination = Destination(row);
  return CopyChecked(entry_.Stored(content), TemporaryPath(destination), destination, content,
                     files::FolderRights::Inherited, &copy);
}

// A fetched old content moved in place, then compared byte for byte with the store, read again
// through the handle its copy kept open, and flushed.
Checked<> Transaction::PlaceFetched(const Change& change, files::Copy& copy) {
  const std::string destination = Destination(change.row);
  if (Checked<> applied = Apply(change, TemporaryPath(destination)); !applied) {
    DropTemporary(TemporaryPath(destination));
    return applied;
  }
  bool same = false;
  if (Status failed = copy.CompareBack(destination, same)) return FromError(*failed, Step::Place, destination);
  if (!same) return Simple(Code::ReadBackDiffers, destination, Step::Place);
  if (Status failed = fs_.files.FlushFile(destination)) return FromError(*failed, Step::Place, destination);
  return {};
}

Checked<> Transaction::Keep(const std::string& path, std::size_t row, std::optional<Content>& content,
                                         const files::Digest* unless) {
  if (content && HaveStored(*content)) return {};
  // Through the row's own temporary: the rows keep their files at once, perhaps of one content.
  const std::string temporary = entry_.folder + "\\kept-row" + std::to_string(row) + ".tmp";
  if (fs_.files.Inspect(temporary).kind == PathKind::File)
    if (Status failed = fs_.files.Remove(temporary)) return FromError(*failed, Step::Place, temporary);
  // The route's file itself, by the route's final path and checked on the handle it is read
  // through: a link or a second name made since the check is never read into the store.
  files::Result<std::string> route = fs_.files.FinalPath(route_);
  if (!route.ok()) return FromError(route.error, Step::Place, route_);
  const std::string source = InRoute(*route.value, kPackFiles[row].destination);
  files::Result<Content> copied = CopyHashing(fs_, source, temporary, StoreRights(fs_), files::Opening::Itself);
  if (!copied.ok() && copied.error.path == source) copied.error.path = path;
  if (!copied.ok() && copied.error.path == path &&
      (copied.error.code == files::codes::kLinkRefused || copied.error.code == files::codes::kManyNames)) {
    Problem p = Simple(Code::Link, path, Step::Place);
    p.link.hardLink = copied.error.code == files::codes::kManyNames;
    return p;
  }
  if (!copied.ok()) return FromError(copied.error, Step::Place, copied.error.path == path ? path : temporary);
  if (content && *copied.value != *content) {
    // Changed while it was read: held by whoever changed it.
    DropTemporary(temporary);
    Problem p = Simple(Code::InUse, path, Step::Place);
    p.inUse.holder = fs_.files.HolderOf(path);
    return p;
  }
  content = *copied.value;
  if (unless && content->sha256 == *unless) {
    DropTemporary(temporary);
    return {};
  }
  const std::string stored = entry_.Stored(*content);
  // Never overwritten: one that is there and whole stays, and the copy goes; a damaged one is replaced.
  if (HaveStored(*content)) {
    if (Status failed = fs_.files.Remove(temporary)) return FromError(*failed, Step::Place, temporary);
    return {};
  }
  if (Status failed = fs_.files.PutInPlace(temporary, stored)) {
    DropTemporary(temporary);
    // Another row of the same content may have stored it meanwhile, on its own worker.
    if (HaveStored(*content)) return {};
    return FromError(*failed, Step::Place, stored);
  }
  // The journal names it next: durable under its name first.
  if (Status failed = fs_.files.FlushFile(stored)) return FromError(*failed, Step::Place, stored);
  return {};
}

// A stored content there and whole is taken as it is, made durable under its name first: the
// run that stored it may have died before its flush.
bool Transaction::HaveStored(const Content& content) {
  const std::string stored = entry_.Stored(content);
  if (fs_.files.Inspect(stored).kind != PathKind::File || !CheckStored(content, false)) return false;
  return !fs_.files.FlushFile(stored);
}

Checked<> Transaction::CheckStored(const Content& content, bool note) {
  const std::string stored = entry_.Stored(content);
  files::Result<std::uint64_t> size = fs_.files.FileSize(stored);
  files::Result<files::Digest> digest = size.ok() ? fs_.files.HashFile(stored) : files::Result<files::Digest>::Fail(size.error);
  if (digest.ok() && *size.value == content.size && *digest.value == content.sha256) return {};
  if (!digest.ok() && digest.error.code != files::codes::kFileNotFound)
    return FromError(digest.error, Step::Check, stored);
  if (note) Note("the stored content \"" + stored + "\" is not what was stored");
  return Simple(Code::StoreDamaged, stored);
}

// Stored content back at `destination`, through a temporary beside it: checked
// against its name as it is read, read back past the cache once in place, flushed.
Checked<> Transaction::PutStored(const Content& content, const std::string& destination) {
  if (Checked<> copied = CopyThrough(entry_.Stored(content), TemporaryPath(destination), destination, content,
                                     files::FolderRights::Inherited);
      !copied)
    return copied;
  files::Result<files::Digest> back = fs_.files.HashFile(destination);
  if (!back.ok()) return FromError(back.error, Step::Place, destination);
  if (*back.value != content.sha256) return Simple(Code::ReadBackDiffers, destination, Step::Place);
  if (Status failed = fs_.files.FlushFile(destination)) return FromError(*failed, Step::Place, destination);
  return {};
}

// A route file found as a change leaves it made durable so: its own flush, or its folder's for none.
Checked<> Transaction::MakeDurable(const std::string& path, const std::optional<Content>& now) {
  const std::string flushed = now ? path : FolderOf(path);
  if (fs_.files.Inspect(flushed).kind == PathKind::None) return {};
  if (Status failed = fs_.files.FlushFile(flushed)) return FromError(*failed, Step::Place, flushed);
  return {};
}

Checked<> Transaction::RemoveDurably(const std::string& path) {
  if (Status failed = fs_.files.Remove(path)) return Refusal(*failed, path);
  // The folder's flush carries the removal to disk.
  if (Status failed = fs_.files.FlushFile(FolderOf(path))) return FromError(*failed, Step::Place, FolderOf(path));
  return {};
}

KeptName Transaction::NewKeptName() {
  const files::Moment t = fs_.machine.Now();
  KeptName name{t.year, t.month, t.day, t.hour, t.minute, t.second, 1};
  while (fs_.files.Inspect(KeptFolder(name)).kind != PathKind::None) ++name.copy;
  return name;
}

std::string Transaction::AsidePath(const KeptName& kept, std::size_t row) const {
  return KeptFolder(kept) + kPackFiles[row].destination;
}

Checked<> Transaction::SetAside(const KeptName& kept, const Aside& aside) {
  const std::string keptFolder = KeptFolder(kept);
  const std::string path = AsidePath(kept, aside.row);
  if (Checked<> made = MakeFolders(keptFolder, FolderOf(path).substr(keptFolder.size())); !made) return made;
  if (Checked<std::optional<Content>> there = ContentOf(path); there && *there == aside.content) return {};
  if (Checked<> copied = CopyThrough(entry_.Stored(aside.content), path + ".tmp", path, aside.content, StoreRights(fs_));
      !copied)
    return copied;
  if (Status failed = fs_.files.FlushFile(path)) return FromError(*failed, Step::Place, path);
  Note("the old content of \"" + Destination(aside.row) + "\" is kept as \"" + path + "\"");
  return {};
}

Checked<std::string> Transaction::SetDamagedAside(Journal& journal, std::size_t row, const Content& content) {
  const std::string stored = entry_.Stored(content);
  Note("the stored content \"" + stored + "\" is not what was stored: \"" + Destination(row) + "\" is left as it is");
  if (Checked<> named = KeptFolderOf(journal); !named) return std::move(named).problem();
  const std::string path = AsidePath(*journal.kept, row) + ".damaged";
  // Moved already by the run this one finishes, or for another row of the same content.
  std::string& at = damagedAt_[files::ToHex(content.sha256)];
  if (fs_.files.Inspect(path).kind == PathKind::File) {
    if (at.empty()) at = path;
    return path;
  }
  if (!at.empty() || fs_.files.Inspect(stored).kind != PathKind::File) return at;
  const std::string keptFolder = KeptFolder(*journal.kept);
  if (Checked<> made = MakeFolders(keptFolder, FolderOf(path).substr(keptFolder.size())); !made)
    return std::move(made).problem();
  // Moved, not read: what is left of it is the user's to look at.
  if (Status failed = fs_.files.PutInPlace(stored, path)) return FromError(*failed, Step::Place, stored);
  if (Status failed = fs_.files.FlushFile(path)) return FromError(*failed, Step::Place, path);
  // Its folder too: the temporary of the copy that found it damaged goes for good.
  if (Status failed = fs_.files.FlushFile(FolderOf(path))) return FromError(*failed, Step::Place, FolderOf(path));
  Note("the damaged content is moved to \"" + path + "\"");
  return at = path;
}

// Each folder goes once empty; one that still holds something stays, as it should.
void Transaction::RemoveEmptyAsideFolders(const std::string& keptFolder) {
  auto removeIfEmpty = [&](const std::string& folder) { static_cast<void>(fs_.files.RemoveFolder(folder)); };
  for (const char* folder : {"\\Textures\\Night", "\\Textures", "\\Shapes", ""}) removeIfEmpty(keptFolder + folder);
  removeIfEmpty(entry_.Kept());
  removeIfEmpty(entry_.store + "\\kept");
}

}  // namespace install
