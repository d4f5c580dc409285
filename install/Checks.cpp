// The checks: everything about the route, the pack and the store asked before anything is copied,
// and what they find made the plan that the copy and the apply act on.
#include "install/Checks.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/files/Ascii.h"
#include "install/Pack.h"
#include "install/Route.h"
#include "install/Sums.h"

namespace install {

namespace {

// The id of the lock every run on this route holds where its entry cannot be
// found (no folder there yet, no store): the entry's own name for the route as
// typed, whatever the case or the separators it was written with, so that it is
// the entry's lock once the folder is there under that name.
std::string LockName(const std::string& route) {
  std::string key = files::ascii::Upper(route);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return EntryPlace::IdOf(key);
}

class Checks {
 public:
  Checks(System fs, const std::string& route, Log* log) : fs_(fs), route_(route), log_(log) {}
  Plan Run() && {
    Check();
    return std::move(plan_);
  }

 private:
  void Note(const std::string& text) {
    if (log_) log_->Line(text);
  }
  void Check();
  Checked<> HoldRoute();
  bool Recover();
  void ListRows();
  std::uint64_t CheckSources();
  void CheckDestination(const std::string& destination);
  void CheckPlaces();
  void ReadSums();
  void ReadStore(std::uint64_t needed);
  void FindHeldAlready();
  std::uint64_t ToWrite(bool sources) const;

  System fs_;
  const std::string& route_;
  Log* log_;
  Plan plan_;
  files::Error noPlace_;      // why a route that exists has no place in the store
  bool heldLooked_ = false;  // the rows holding the pack's content were looked for
};

void Checks::Check() {
  std::vector<Problem>& problems = plan_.problems;
  if (Checked<> held = HoldRoute(); !held) {
    problems.push_back(std::move(held).problem());
    return;
  }
  if (!Recover()) {
    // Folders at temporaries' names stop the recovery, not the look at the route: the rest is told too.
    if (!problems.empty() && std::all_of(problems.begin(), problems.end(), [](const Problem& p) {
          return p.code == Code::NotAFile && p.notAFile.atTemporary;
        }))
      CheckPlaces();
    return;
  }
  ListRows();
  std::uint64_t needed = CheckSources();
  ReadSums();
  if (plan_.store) ReadStore(needed);
  CheckPlaces();
  // A route that is there but has no place in the store could not be undone.
  if (!plan_.store && fs_.files.FolderExists(route_)) problems.push_back(FromError(noPlace_, Step::Check, route_));

  plan_.total = needed;
  // A drive that cannot tell its free space is left to the copy itself, which
  // fails cleanly when the disk fills.
  files::Result<std::uint64_t> free = fs_.files.FreeSpace(route_);
  if (free.ok() && *free.value < needed) {
    FindHeldAlready();
    needed = ToWrite(true);
  }
  if (free.ok() && *free.value < needed) {
    Problem p = Simple(Code::NotEnoughSpace, route_);
    p.notEnoughSpace.needed = needed;
    p.notEnoughSpace.available = *free.value;
    problems.push_back(std::move(p));
  }
}

// The route's folders there, and at each destination nothing a replace may not take.
void Checks::CheckPlaces() {
  for (const char* folder : kRouteFolders)
    if (std::string path = InRoute(route_, folder); !fs_.files.FolderExists(path))
      plan_.problems.push_back(Simple(Code::MissingFolder, path));
  for (const PackFile& row : kPackFiles) CheckDestination(InRoute(route_, row.destination));
}

// The route itself: a full path on a drive that is ready, held by this run alone. Where it exists
// but has no place in the store, `noPlace_` says why.
Checked<> Checks::HoldRoute() {
  // A path the system would read against some current folder installs somewhere
  // no one asked for: nothing else is worth asking of it.
  if (!IsFullPath(route_)) return Simple(Code::NotFullPath, route_);
  if (Checked<> reachable = RouteReachable(fs_, route_); !reachable) return reachable;
  // One lock per folder, however it is reached: by its entry where the folder exists.
  files::Result<EntryPlace> entry = LocateEntry(fs_, route_);
  files::Result<std::string> final = entry.ok() ? fs_.files.FinalPath(route_) : files::Result<std::string>::Fail(entry.error);
  Checked<std::unique_ptr<files::Lock>> held =
      LockRoute(fs_, entry.ok() ? entry.value->id : LockName(route_), false, log_);
  if (!held) return std::move(held).problem();
  plan_.lock = std::move(*held);
  if (!plan_.lock) {
    Problem p = Simple(Code::InUse, route_);
    p.inUse.route = true;
    return p;
  }
  if (!entry.ok() || !final.ok()) {
    noPlace_ = entry.ok() ? final.error : entry.error;
    return {};
  }
  plan_.finalPath = std::move(*final.value);
  plan_.store.emplace(fs_, std::move(*entry.value), route_, log_);
  return {};
}

// What an earlier run left on the route is finished or undone first, leftovers included: they
// would count against the free space. False when it could not be: nothing else is worth asking then.
bool Checks::Recover() {
  if (!plan_.store) return true;
  Recovery recovered = plan_.store->Recover();
  if (recovered.undone) Note("the interrupted install is undone: the route is as it was before it");
  plan_.keptEarlier = std::move(recovered.keptAt);
  plan_.problems = std::move(recovered.problems);
  return plan_.problems.empty();
}

// A row a pack file, each with the temporary its copy writes; one an earlier run left is removed
// (recovery has done so already where the route has its entry in the store).
void Checks::ListRows() {
  const std::string app = fs_.browsing.AppFolder();
  for (std::size_t i = 0; i < kPackFiles.size(); ++i) {
    const PackFile& row = kPackFiles[i];
    const std::string destination = InRoute(route_, row.destination);
    PlannedRow r{i, app + "\\" + row.source, destination, TemporaryPath(destination)};
    if (Checked<> cleared = ClearLeftTemporary(fs_, r.temporary, log_); !cleared)
      plan_.problems.push_back(std::move(cleared).problem());
    plan_.rows.push_back(std::move(r));
  }
}

// Each pack file there and readable, with its size: the bytes the install needs.
std::uint64_t Checks::CheckSources() {
  std::uint64_t needed = 0;
  for (PlannedRow& r : plan_.rows) {
    files::PathFacts facts = fs_.files.Inspect(r.source);
    if (facts.kind == files::PathKind::None) {
      plan_.problems.push_back(Simple(Code::PackFileMissing, r.source));
      continue;
    }
    if (facts.kind == files::PathKind::Folder) {
      plan_.problems.push_back(Simple(Code::NotAFile, r.source));
      continue;
    }
    files::Result<std::uint64_t> size = fs_.files.FileSize(r.source);
    if (!size.ok()) {
      Problem p = FromError(size.error, Step::Check, r.source);
      p.code = Code::PackFileUnreadable;
      plan_.problems.push_back(std::move(p));
      continue;
    }
    r.size = *size.value;
    needed += *size.value;
  }
  return needed;
}

// The digests the pack is checked against as it is copied, before anything is put in place: the
// ones built into the program when it has them (a SHA256SUMS beside must then agree), else the
// pack's own SHA256SUMS, if it carries one.
void Checks::ReadSums() {
  const PackDigests* builtIn = fs_.digests;
  const std::string path = fs_.browsing.AppFolder() + "\\" + kSumsFile;
  if (fs_.files.Inspect(path).kind == files::PathKind::None) {
    if (builtIn) {
      for (PlannedRow& r : plan_.rows) r.expected = (*builtIn)[r.index];
      Note("each file is checked as it is copied against the SHA-256 built into Setup.exe");
    } else {
      Note("the pack carries no SHA256SUMS: its files are copied unchecked");
    }
    return;
  }
  files::Result<std::string> text = fs_.browsing.ReadBytes(path, kSumsLimit);
  if (!text.ok() && text.error.code == files::codes::kFileTooLarge) {
    plan_.problems.push_back(PastLimit(path, kSumsLimit));
    return;
  }
  if (!text.ok()) {
    Problem p = FromError(text.error, Step::Check, path);
    p.code = Code::PackFileUnreadable;
    plan_.problems.push_back(std::move(p));
    return;
  }
  ParsedSums parsed = ParseSums(*text.value);
  if (parsed.refusal) {
    Problem p = Simple(Code::PackSumsMalformed, path);
    p.sumsMalformed.line = parsed.refusal->line;
    p.sumsMalformed.problem = parsed.refusal->problem;
    plan_.problems.push_back(std::move(p));
    return;
  }
  const std::size_t archivos = std::string("Archivos\\").size();
  std::array<std::string_view, kPackFiles.size()> relatives;
  for (std::size_t i = 0; i < kPackFiles.size(); ++i)
    relatives[i] = std::string_view(kPackFiles[i].source).substr(archivos);
  // A list that leaves a file out checks less than it claims: refused, as a bad line is.
  if (std::optional<std::string_view> unlisted = parsed.sums.FirstUnlisted(relatives)) {
    Problem p = Simple(Code::PackSumsMalformed, path);
    p.detail = std::string(*unlisted);
    plan_.problems.push_back(std::move(p));
    return;
  }
  for (PlannedRow& r : plan_.rows) r.expected = parsed.sums.Find(relatives[r.index]);
  // A list that disagrees with the program came with another pack, or was changed with a file.
  if (builtIn)
    for (PlannedRow& r : plan_.rows)
      if (*r.expected != (*builtIn)[r.index]) {
        Problem p = Simple(Code::PackDamaged, path);
        p.detail = std::string(relatives[r.index]);
        p.packDamaged.sumsDisagree = true;
        plan_.problems.push_back(std::move(p));
        return;
      }
  Note(builtIn ? "the pack's SHA256SUMS agrees with the SHA-256 built into Setup.exe: each file is checked as it is copied"
               : "the pack's SHA256SUMS lists every file: each is checked as it is copied");
}

// What is already at a destination must be a file that a replace may take.
void Checks::CheckDestination(const std::string& destination) {
  files::PathFacts facts = fs_.files.Inspect(destination);
  if (facts.kind == files::PathKind::None) return;
  if (facts.kind == files::PathKind::Folder) {
    plan_.problems.push_back(Simple(Code::NotAFile, destination));
    return;
  }
  if (facts.readOnly) {
    plan_.problems.push_back(Simple(Code::ReadOnly, destination));
    return;
  }
  if (files::Status refused = fs_.files.ProbeReplace(destination)) {
    Problem p = FromError(*refused, Step::Check, destination);
    if (p.code == Code::InUse) p.inUse.holder = fs_.files.HolderOf(destination);
    plan_.problems.push_back(std::move(p));
  }
}

// The store's side of the checks: the record read, and the room for the old files counted.
void Checks::ReadStore(std::uint64_t needed) {
  std::vector<Problem>& problems = plan_.problems;
  Checked<std::optional<Record>> read = plan_.store->ReadRecord();
  if (!read) {
    problems.push_back(std::move(read).problem());
    return;
  }
  plan_.previous = std::move(*read);
  // Every file this install replaces is kept first, in the store.
  // The store may not be made yet: its drive tells the room.
  const EntryPlace& entry = plan_.store->Entry();
  files::Result<std::uint64_t> free = fs_.files.FreeSpace(entry.store.substr(0, 3));
  const bool sameDisk = entry.store.substr(0, 3) == entry.key.substr(0, 3);
  std::uint64_t wanted = ToWrite(false) + (sameDisk ? needed : 0);
  if (free.ok() && *free.value < wanted) {
    FindHeldAlready();
    wanted = ToWrite(false) + (sameDisk ? ToWrite(true) : 0);
  }
  if (free.ok() && *free.value < wanted) {
    Problem p = Simple(Code::NotEnoughSpace, entry.store);
    p.notEnoughSpace.needed = wanted;
    p.notEnoughSpace.available = *free.value;
    problems.push_back(std::move(p));
  }
}

// The rows whose destination holds the pack's content already: they write nothing. Asked only where
// the room looks short, since it reads those files whole; a file that changes after it is found so
// anyway, as the copy's own look tells.
void Checks::FindHeldAlready() {
  if (std::exchange(heldLooked_, true)) return;
  for (PlannedRow& r : plan_.rows) {
    if (fs_.files.Inspect(r.destination).kind != files::PathKind::File) continue;
    files::Result<std::uint64_t> size = fs_.files.FileSize(r.destination);
    if (!size.ok() || *size.value != r.size) continue;
    std::optional<files::Digest> pack = r.expected;
    if (!pack)
      if (files::Result<files::Digest> source = fs_.files.HashFile(r.source); source.ok()) pack = *source.value;
    files::Result<files::Digest> now = fs_.files.HashFile(r.destination);
    r.heldAlready = pack && now.ok() && *now.value == *pack;
  }
}

// The bytes the rows still to write need: their pack files at the route (`sources`), or the files they
// replace, kept first in the store.
std::uint64_t Checks::ToWrite(bool sources) const {
  std::uint64_t bytes = 0;
  for (const PlannedRow& r : plan_.rows) {
    if (r.heldAlready) continue;
    if (sources) bytes += r.size;
    else if (auto size = fs_.files.FileSize(r.destination); size.ok()) bytes += *size.value;
  }
  return bytes;
}

}  // namespace

Plan Check(System fs, const std::string& route, Log* log) { return Checks(fs, route, log).Run(); }

}  // namespace install
