// The record store's entries and the one transaction protocol of install and
// uninstall: the record is the committed state, a journal the intent of the run
// in progress, and stored contents are named by their SHA-256 and checked
// against it whenever they are read. Here: the entries, the reading of the store and what it
// trusts, and the run's steps; the contents are in StoreContents.cpp, the journal carried out
// (recovered, forward, undone) in Replay.cpp.
#include "install/Store.h"

#include <algorithm>

#include "core/files/Ascii.h"
#include "core/files/Digits.h"
#include "core/files/Hex.h"
#include "core/files/Sha256.h"
#include "install/Log.h"
#include "install/Pack.h"
#include "product/Product.h"

namespace install {

namespace {

using files::Error;
using files::PathKind;
using files::Status;

EntryPlace PlaceIn(const std::string& store, std::string key, std::string id) {
  EntryPlace e{std::move(key), std::move(id), store + "\\routes\\", store};
  e.folder += e.id;
  return e;
}

files::Result<EntryPlace> Place(System fs, std::string key, std::string id) {
  using R = files::Result<EntryPlace>;
  files::Result<std::string> store = StoreFolder(fs, false);
  if (!store.ok()) return R::Fail(store.error);
  return {PlaceIn(*store.value, std::move(key), std::move(id)), {}};
}

bool IsContentName(const std::string& name) {
  return name.size() == 64 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The names a record's rows keep in the store.
std::vector<std::string> Named(const std::optional<Record>& record) {
  std::vector<std::string> names;
  if (record)
    for (const std::optional<RowFiles>& row : record->rows)
      if (row && row->kept) names.push_back(files::ToHex(row->kept->sha256));
  return names;
}

// What a run leaves in the entry that nothing needs: a temporary, or a content no record names.
bool IsLeftOver(const std::string& name, const std::vector<std::string>& named) {
  if (files::ascii::EndsWithNoCase(name, ".tmp")) return true;
  return IsContentName(name) && std::find(named.begin(), named.end(), name) == named.end();
}

}  // namespace

files::FolderRights StoreRights(System fs) {
  return fs.machine.Elevated() ? files::FolderRights::AdministratorsChange : files::FolderRights::Inherited;
}

std::string EntryPlace::IdOf(const std::string& key) {
  files::Result<files::Digest> digest = files::Sha256::Of(key);
  return digest.ok() ? files::ToHex(*digest.value).substr(0, 16) : std::string();
}

std::string EntryPlace::IdOfSetup(const std::string& store, const std::string& exe) {
  constexpr std::size_t kIdDigits = 16;
  const std::size_t at = PlaceIn(store, {}, {}).folder.size();
  if (exe.size() <= at + kIdDigits) return {};
  std::string id = files::ascii::Lower(exe.substr(at, kIdDigits));
  if (!files::IsHex(id) || !files::ascii::EqualsNoCase(PlaceIn(store, {}, id).Setup(), exe)) return {};
  return id;
}

files::Status RemoveEntrySetup(files::FileOperations& files, const EntryPlace& entry) {
  if (files.Inspect(entry.Setup()).kind != PathKind::File) return std::nullopt;
  return files.Remove(entry.Setup());
}

files::Result<std::string> StoreFolder(System fs, bool make) {
  using R = files::Result<std::string>;
  const bool machine = fs.machine.Elevated();
  files::Result<std::string> base = fs.machine.KnownFolderPath(machine ? files::KnownFolder::ProgramData
                                                                       : files::KnownFolder::LocalAppData);
  if (!base.ok()) return base;
  std::string folder = *base.value;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  folder += PRODUCT_STORE_FOLDER;
  if (make)
    if (Status made = fs.machine.MakeFolderWithRights(folder, StoreRights(fs))) return R::Fail(*made);
  return {std::move(folder), {}};
}

Checked<std::unique_ptr<files::Lock>> LockRoute(System fs, const std::string& id, bool readOnly, Log* log) {
  using Held = std::unique_ptr<files::Lock>;
  // A lock is never taken in a place another could have prepared: checked before it is made.
  files::Result<std::string> found = StoreFolder(fs, false);
  if (!found.ok()) return Held();
  Transaction probe(fs, PlaceIn(*found.value, {}, id), std::string(), log);
  if (Checked<> secured = probe.SecureLocks(readOnly); !secured) return std::move(secured).problem();
  files::Result<std::string> store = StoreFolder(fs, !readOnly);
  if (!store.ok()) return Held();
  if (readOnly && fs.files.Inspect(*store.value).kind != PathKind::Folder) return Held(std::make_unique<files::Lock>());
  return fs.files.TryLock(*store.value + "\\locks\\" + id);
}

files::Result<EntryPlace> LocateEntry(System fs, const std::string& route) {
  files::Result<std::string> key = fs.files.FolderKey(route);
  if (!key.ok()) return files::Result<EntryPlace>::Fail(key.error);
  std::string id = EntryPlace::IdOf(*key.value);
  return Place(fs, std::move(*key.value), std::move(id));
}

files::Result<EntryPlace> EntryById(System fs, const std::string& id) {
  return Place(fs, std::string(), id);
}

Checked<> ClearLeftTemporary(System fs, const std::string& temporary, Log* log) {
  const PathKind kind = fs.files.Inspect(temporary).kind;
  if (kind == PathKind::None) return {};
  if (kind == PathKind::Folder) {
    Problem p = Simple(Code::NotAFile, temporary);
    p.notAFile.atTemporary = true;
    return p;
  }
  if (log) log->Line("removing a temporary file left by an earlier run: \"" + temporary + "\"");
  if (Status failed = fs.files.Remove(temporary)) {
    Problem p = FromError(*failed, Step::Check, temporary);
    p.code = Code::LeftoverTemporary;
    return p;
  }
  return {};
}

files::ListedProgram ListingFor(const EntryPlace& entry, const Record& record) {
  std::uint64_t bytes = 0;
  for (const std::optional<RowFiles>& row : record.rows)
    if (row) bytes += row->installed.size;
  files::ListedProgram e;
  e.id = entry.RegistryId();
  e.displayName = PRODUCT_NAME " (" + record.path + ")";
  e.installLocation = record.path;
  e.displayVersion = PRODUCT_VERSION;
  e.publisher = PRODUCT_PUBLISHER;
  e.installDate = record.localDate;
  e.displayIcon = entry.Setup() + ",0";
  e.estimatedSizeKiB = static_cast<std::uint32_t>((bytes + 1023) / 1024);
  // Whole command lines the system starts as they stand: no route path to quote.
  e.uninstallString = "\"" + entry.Setup() + "\" /UNINSTALL=" + entry.id;
  e.quietUninstallString = e.uninstallString + " /VERYSILENT";
  return e;
}

Transaction::Transaction(System fs, EntryPlace entry, std::string route, Log* log)
    : fs_(fs), entry_(std::move(entry)), route_(std::move(route)), log_(log) {}

void Transaction::Note(const std::string& text) {
  if (log_) log_->Line(text);
}

std::string Transaction::Destination(std::size_t row) const { return InRoute(route_, kPackFiles[row].destination); }

// ---- reading the store ----

// A stored file's text, nullopt where there is none, or the problem where it cannot be read; one
// larger than any this program writes is not read, and `pastLimit` says so, as a reason to refuse it.
Checked<std::optional<std::string>> Transaction::ReadText(const std::string& path, std::size_t limit,
                                                          std::string& pastLimit) {
  using Text = std::optional<std::string>;
  if (fs_.files.Inspect(path).kind == PathKind::None) return Text();
  files::Result<std::string> text = fs_.browsing.ReadBytes(path, limit);
  if (!text.ok() && text.error.code == files::codes::kFileTooLarge) {
    pastLimit = "the file is larger than " + std::to_string(limit) + " bytes, more than this program ever writes";
    return Text();
  }
  if (!text.ok()) return FromError(text.error, Step::Check, path);
  return Text(std::move(*text.value));
}

Checked<std::optional<Record>> Transaction::ReadRecord(bool readOnly) {
  std::optional<Record> record;
  std::string why;
  Checked<std::optional<std::string>> text = ReadText(entry_.Record(), kRecordLimit, why);
  if (!text) return std::move(text).problem();
  if (!*text && why.empty()) return record;
  if (*text) {
    Checked<Record> read = install::ReadRecord(**text, entry_.key);
    if (read) record = std::move(*read);
    else why = std::move(read.problem().detail);
  }
  // An entry found by its id learns its key from the record, which must give that id; and the
  // route the record names, wherever a folder is there by that name, must be that very route.
  if (record && entry_.key.empty()) {
    if (EntryPlace::IdOf(record->key) != entry_.id)
      why = "the record is for the route key \"" + record->key + "\", not one of the entry " + entry_.id;
    for (const std::string& named : {record->route, record->path}) {
      if (!why.empty() || !fs_.files.FolderExists(named)) continue;
      files::Result<std::string> key = fs_.files.FolderKey(named);
      if (!key.ok() || *key.value != record->key)
        why = "the record names the route \"" + named + "\", which is not the one of its key \"" + record->key + "\"";
    }
    if (!why.empty()) record.reset();
  }
  if (record) {
    entry_.key = record->key;
    return record;
  }
  if (readOnly) return Unreadable(entry_.Record(), why);
  return MoveAside(entry_.Record(), why);
}

// A record or journal that cannot be read leaves no way to tell what its run
// did: it goes, with every content of the entry, where the user finds it, and
// the route is left as it is. The next run starts without a record.
Problem Transaction::MoveAside(const std::string& damaged, const std::string& why) {
  Note("\"" + damaged + "\" cannot be read (" + why + "): it is moved aside with the stored contents");
  Problem p = Unreadable(damaged, why);
  const std::string folder = KeptFolder(NewKeptName());
  if (Checked<> made = MakeFolders(entry_.Kept(), folder.substr(entry_.Kept().size())); !made)
    return std::move(made).problem();
  files::Result<std::vector<std::string>> names = fs_.files.ListEveryFile(entry_.folder);
  if (!names.ok()) return FromError(names.error, Step::Check, entry_.folder);
  for (const std::string& name : *names.value) {
    if (name == "Setup.exe" || files::ascii::EndsWithNoCase(name, ".tmp")) continue;
    if (Status failed = fs_.files.PutInPlace(entry_.folder + "\\" + name, folder + "\\" + name))
      return FromError(*failed, Step::Check, entry_.folder + "\\" + name);
  }
  if (Status failed = fs_.files.FlushFile(folder)) return FromError(*failed, Step::Check, folder);
  p.store.keptAt = folder;
  if (Checked<> synced = SyncListing(std::nullopt); !synced) return std::move(synced).problem();
  RemoveEmptyEntry();
  return p;
}

Checked<std::optional<Content>> Transaction::ContentOf(const std::string& path) {
  files::PathFacts facts = fs_.files.Inspect(path);
  if (facts.kind == PathKind::None) return std::optional<Content>();
  if (facts.kind == PathKind::Folder) return Simple(Code::NotAFile, path);
  files::Result<std::uint64_t> size = fs_.files.FileSize(path);
  files::Result<files::Digest> digest = size.ok() ? fs_.files.HashFile(path) : files::Result<files::Digest>::Fail(size.error);
  if (!digest.ok()) return FromError(digest.error, Step::Check, path);
  return std::optional<Content>(Content{*size.value, *digest.value});
}

// ---- what the run trusts ----

files::Result<Transaction::Standing> Transaction::StandingOf(const std::string& path) {
  using R = files::Result<Standing>;
  files::Result<files::Placed> placed = fs_.files.Examine(path);
  if (!placed.ok()) return R::Fail(placed.error);
  if (placed.value->kind == PathKind::None) return {Standing::Missing, {}};
  if (placed.value->link || (placed.value->kind == PathKind::File && placed.value->hardLinks > 1))
    return {Standing::Foreign, {}};
  files::Result<bool> own = fs_.machine.RunsOwn(path);
  if (!own.ok()) return R::Fail(own.error);
  return {*own.value ? Standing::Own : Standing::Foreign, {}};
}

Checked<std::optional<std::string>> Transaction::FirstForeign(const std::string& folder, bool deep) {
  using Found = std::optional<std::string>;
  // Whatever fails below it, the problem names the folder looked into.
  auto failed = [&](const files::Error& error) { return FromError(error, Step::Check, folder); };
  // Depth first, each folder's own files and folders before what is below them.
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    const std::string at = std::move(pending.back());
    pending.pop_back();
    files::Result<std::vector<std::string>> names = fs_.files.ListEveryFile(at);
    if (!names.ok()) return failed(names.error);
    files::Result<std::vector<std::string>> folders = fs_.browsing.ListFolders(at);
    if (!folders.ok()) return failed(folders.error);
    for (const std::vector<std::string>* list : {&*names.value, &*folders.value})
      for (const std::string& name : *list) {
        const std::string path = at + "\\" + name;
        files::Result<Standing> standing = StandingOf(path);
        if (!standing.ok()) return failed(standing.error);
        if (*standing.value == Standing::Foreign) return Found(path);
      }
    // Only a folder that is the run's own is looked into.
    if (deep)
      for (auto name = folders.value->rbegin(); name != folders.value->rend(); ++name) pending.push_back(at + "\\" + *name);
  }
  return Found();
}

// What another could have placed is not taken over, which would trust what it holds: it goes
// aside under a name of its own, unread, and the run stops as for a damaged record. A link is
// left in place, and every run refuses it until it is gone.
Problem Transaction::MoveAsideUntrusted(const std::string& place, const std::string& found, bool readOnly) {
  Note("\"" + found + "\" is not this program's own (another may write it, or it is a link): nothing in \"" + place +
       "\" is read");
  Problem p = Simple(Code::StoreUntrusted, found);
  // A link stays where it is, for whoever may remove it: renamed, some systems move what it leads to.
  files::Result<files::Placed> placed = fs_.files.Examine(place);
  if (readOnly || !placed.ok() || placed.value->link) return p;
  const files::Moment t = fs_.machine.Now();
  KeptName stamp{t.year, t.month, t.day, t.hour, t.minute, t.second, 1};
  auto asideOf = [&] { return place + " (moved aside " + stamp.Text() + ")"; };
  while (fs_.files.Inspect(asideOf()).kind != PathKind::None) ++stamp.copy;
  const std::string aside = asideOf();
  if (Status failed = fs_.files.Rename(place, aside)) return FromError(*failed, Step::Check, place);
  Note("\"" + place + "\" is moved aside to \"" + aside + "\"");
  p.store.keptAt = aside;
  return p;
}

Checked<> Transaction::Secure(bool readOnly) {
  // Each level in turn, and the entry's folders with what they hold: a folder is looked into
  // only once it is the run's own, so nothing below one that is not is ever read.
  return SecureLevels({{entry_.store, false, false},
                       {entry_.store + "\\routes", false, false},
                       {entry_.folder, true, false},
                       {entry_.store + "\\kept", false, false},
                       {entry_.Kept(), true, true}},
                      readOnly);
}

Checked<> Transaction::SecureLocks(bool readOnly) {
  // The lock files themselves are opened as the lock opens them: never through a link.
  return SecureLevels({{entry_.store, false, false}, {entry_.store + "\\locks", false, false}}, readOnly);
}

Checked<> Transaction::SecureLevels(const std::vector<Level>& levels, bool readOnly) {
  for (const Level& level : levels) {
    files::Result<Standing> standing = StandingOf(level.folder);
    if (!standing.ok()) return FromError(standing.error, Step::Check, level.folder);
    if (*standing.value == Standing::Missing) {
      if (level.folder == entry_.store) return {};  // nothing to read
      continue;
    }
    if (*standing.value == Standing::Foreign) return MoveAsideUntrusted(level.folder, level.folder, readOnly);
    if (!level.holds) continue;
    Checked<std::optional<std::string>> foreign = FirstForeign(level.folder, level.deep);
    if (!foreign) return std::move(foreign).problem();
    if (*foreign) return MoveAsideUntrusted(level.folder, **foreign, readOnly);
  }
  return {};
}

std::vector<std::string> Transaction::RowFolders(std::size_t row) const {
  const std::string relative = kPackFiles[row].destination;
  std::vector<std::string> folders;
  for (std::size_t at = relative.find('\\', 1); at != std::string::npos; at = relative.find('\\', at + 1))
    folders.push_back(InRoute(route_, relative.substr(0, at).c_str()));
  return folders;
}

Checked<> Transaction::CheckRow(std::size_t row) {
  // The row's folders under the route, then its file and its temporary; the route's own links
  // (at or above its folder) are resolved once, to the route's final path.
  std::vector<std::string> places = RowFolders(row);
  places.push_back(Destination(row));
  places.push_back(TemporaryPath(Destination(row)));
  for (const std::string& place : places) {
    // What cannot be looked at now (a drive gone, a name refused) is told by the call that needs it.
    files::Result<files::Placed> placed = fs_.files.Examine(place);
    if (!placed.ok()) continue;
    const bool named = placed.value->kind == PathKind::File && placed.value->hardLinks > 1 && place == Destination(row);
    if (placed.value->link || named) {
      Note("\"" + place + "\" is a link to another place or a file of more than one name: nothing goes through it");
      Problem p = Simple(Code::Link, place);
      p.link.hardLink = !placed.value->link;
      return p;
    }
  }
  return {};
}

// ---- the run ----

Checked<> Transaction::Begin(const Journal& journal) {
  if (Status failed = fs_.files.WriteWhole(entry_.Journal(), Write(journal), StoreRights(fs_)))
    return FromError(*failed, Step::Place, entry_.Journal());
  if (Status failed = fs_.files.FlushFile(entry_.Journal())) return FromError(*failed, Step::Place, entry_.Journal());
  return {};
}

// Why a route file refused to be replaced or removed, with the advice install gives.
Problem Transaction::Refusal(const files::Error& error, const std::string& destination) {
  Problem p = FromError(error, Step::Place, destination);
  files::PathFacts now = fs_.files.Inspect(destination);
  if (now.kind == PathKind::Folder) p.code = Code::NotAFile;
  else if (now.readOnly) p.code = Code::ReadOnly;
  if (p.code == Code::InUse) p.inUse.holder = fs_.files.HolderOf(destination);
  return p;
}

Checked<> Transaction::Apply(const Change& change, const std::string& temporary) {
  const std::string destination = Destination(change.row);
  // The row's folders held, parents first, for the change, so none can become a link meanwhile;
  // then all looked at again: nothing goes through a link made since the check.
  std::vector<std::unique_ptr<files::Lock>> held;
  for (const std::string& folder : RowFolders(change.row)) {
    files::Result<std::unique_ptr<files::Lock>> hold = fs_.files.HoldFolder(folder);
    if (!hold.ok() && hold.error.code == files::codes::kLinkRefused) return Simple(Code::Link, folder, Step::Place);
    if (!hold.ok()) return FromError(hold.error, Step::Place, folder);
    held.push_back(std::move(*hold.value));
  }
  if (Checked<> checked = CheckRow(change.row); !checked) return checked;
  if (!change.after) return RemoveDurably(destination);
  if (temporary.empty()) return PutStored(*change.after, destination);
  if (Status failed = fs_.files.PutInPlace(temporary, destination)) return Refusal(*failed, destination);
  return {};
}

Checked<> Transaction::SyncListing(const std::optional<Record>& record, bool keepSetup) {
  const std::string setup = entry_.Setup();
  const bool runningIt = files::ascii::EqualsNoCase(fs_.machine.SelfPath(), setup);
  if (!record) {
    // Asked whether or not it is there, for the list's flush: a run that died before it may have
    // removed it. Only one that is there and stays is a failure.
    const bool listed = fs_.machine.FindListed(entry_.RegistryId()).has_value();
    if (Status failed = fs_.machine.Unregister(entry_.RegistryId()); failed && listed)
      return FromError(*failed, Step::Place, entry_.RegistryId());
    // An uninstaller that runs now cannot go yet: the copy it handed the run to
    // removes it once it has ended.
    if (!runningIt)
      if (Status failed = RemoveEntrySetup(fs_.files, entry_)) Note("\"" + setup + "\" goes once it no longer runs: " + failed->reason);
    return {};
  }
  if (!runningIt && !(keepSetup && fs_.files.Inspect(setup).kind == PathKind::File)) {
    if (Status failed = fs_.machine.CopySelf(setup, StoreRights(fs_))) return FromError(*failed, Step::Place, setup);
    // The entry the list gets names it: durable first.
    if (Status failed = fs_.files.FlushFile(setup)) return FromError(*failed, Step::Place, setup);
  }
  const files::ListedProgram e = ListingFor(entry_, *record);
  if (Status failed = fs_.machine.Register(e)) return FromError(*failed, Step::Place, e.id);
  Note("listed in the installed programs as \"" + e.displayName + "\" (" + e.id + ")");
  return {};
}

Checked<> Transaction::Commit(const std::optional<Record>& record) {
  const std::string path = entry_.Record();
  if (!record) {
    if (fs_.files.Inspect(path).kind == PathKind::None) return {};
    return RemoveDurably(path);
  }
  if (Status failed = fs_.files.WriteWhole(path, Write(*record), StoreRights(fs_))) return FromError(*failed, Step::Place, path);
  if (Status failed = fs_.files.FlushFile(path)) return FromError(*failed, Step::Place, path);
  Note("the install record is \"" + path + "\"");
  return {};
}

void Transaction::Discard(const std::string& path, Step step) {
  if (Status failed = fs_.files.Remove(path)) {
    Note("\"" + path + "\" cannot be removed now: " + failed->reason);
    Problem p = FromError(*failed, step, path);
    p.code = Code::LeftoverTemporary;
    leftovers_.push_back(std::move(p));
    return;
  }
  // Durably: what a power loss brought back would read as a run cut short.
  static_cast<void>(fs_.files.FlushFile(FolderOf(path)));
}

void Transaction::CleanUp(const std::optional<Record>& record) {
  const std::size_t before = leftovers_.size();
  auto remove = [&](const std::string& path) {
    Discard(path, Step::Place);
    return leftovers_.size() == before;
  };
  // The journal's removal durable before anything else goes, this run's or a dead one's: a power
  // loss must not bring it back over a record that is past it.
  // (Discard flushes the folder after a removal it makes.)
  if (fs_.files.Inspect(entry_.Journal()).kind == PathKind::File) remove(entry_.Journal());
  else if (fs_.files.Inspect(entry_.folder).kind == PathKind::Folder) static_cast<void>(fs_.files.FlushFile(entry_.folder));
  files::Result<std::vector<std::string>> names = fs_.files.ListEveryFile(entry_.folder);
  if (!names.ok()) return;  // no entry folder: nothing of this route's is left
  const std::vector<std::string> named = Named(record);
  std::size_t left = 0;
  // With no record, the uninstaller goes too, unless it is what runs (the hand-off's copy removes it then).
  const bool uninstallerGoes = !record && !files::ascii::EqualsNoCase(fs_.machine.SelfPath(), entry_.Setup());
  for (const std::string& name : *names.value) {
    // One that still runs (the list's uninstall, waiting for its hand-off) is no leftover to report.
    if (uninstallerGoes && files::ascii::EqualsNoCase(entry_.folder + "\\" + name, entry_.Setup()) &&
        !RemoveEntrySetup(fs_.files, entry_))
      continue;
    if (IsLeftOver(name, named) && remove(entry_.folder + "\\" + name)) continue;
    ++left;
  }
  if (left == 0) RemoveEmptyEntry();
}

// A row left as another program made it: missing, or changed; `keptAt` where its old content went.
UndoneFile Transaction::LeftAsFound(std::size_t row, std::string keptAt) {
  const bool gone = fs_.files.Inspect(Destination(row)).kind == PathKind::None;
  return UndoneFile{Destination(row), gone ? FileState::Missing : FileState::LeftChanged, std::move(keptAt)};
}

// Empty, the entry's folder goes, then "routes" and the store's own folder; one that holds
// something (another route's entry, kept contents) or that another run fills meanwhile stays.
void Transaction::RemoveEmptyEntry() {
  for (const std::string& folder : {entry_.folder, entry_.store + "\\routes", entry_.store})
    if (fs_.files.RemoveFolder(folder)) return;
}

bool Transaction::CutShort(const std::optional<Record>& record) {
  for (std::size_t row = 0; row < kPackFiles.size(); ++row)
    if (fs_.files.Inspect(TemporaryPath(Destination(row))).kind == PathKind::File) return true;
  files::Result<std::vector<std::string>> names = fs_.files.ListEveryFile(entry_.folder);
  if (!names.ok()) return false;
  const std::vector<std::string> named = Named(record);
  return std::any_of(names.value->begin(), names.value->end(),
                     [&](const std::string& name) { return IsLeftOver(name, named); });
}

void MarkStorePlaces(System fs, std::vector<Problem>& problems) {
  files::Result<std::string> store = StoreFolder(fs, false);
  if (!store.ok()) return;
  const std::string& root = *store.value;
  for (Problem& p : problems)
    if (p.code == Code::AccessDenied && files::ascii::StartsWithNoCase(p.path, root) &&
        (p.path.size() == root.size() || p.path[root.size()] == '\\'))
      p.accessDenied.inStore = true;
}

// A route that cannot be reached (its drive gone, its folder not there) tells nothing of its
// files: the journal and every content stay for the next run, unless the route is known gone.
Checked<> Transaction::Unreachable() {
  if (routeGone_) return {};
  files::Result<std::string> key = fs_.files.FolderKey(route_);
  if (key.ok()) return {};
  Note("the route \"" + route_ + "\" cannot be reached: " + key.error.reason);
  return FromError(key.error, Step::Place, route_);
}

// The folder this run's old contents go to, written into the journal before the first goes
// there, so that a run that finishes it after a kill uses the same one.
Checked<> Transaction::KeptFolderOf(Journal& journal) {
  if (journal.kept) return {};
  journal.kept = NewKeptName();
  return Begin(journal);
}

}  // namespace install
