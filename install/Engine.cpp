// The install engine: every check first, then the copy in chunks, then all four files in place.
#include "install/Engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "core/files/Ascii.h"
#include "core/files/Digits.h"
#include "install/Pack.h"
#include "install/Record.h"
#include "install/Store.h"
#include "install/Sums.h"

namespace install {

namespace {

using files::ascii::IsLetter;

// "server\share" at `pos`: two parts, neither empty, the first ended by "\".
bool ServerAndShare(const std::string& s, std::size_t pos) {
  std::size_t cut = s.find('\\', pos);
  if (cut == std::string::npos || cut == pos) return false;
  std::size_t share = cut + 1;
  return share < s.size() && s[share] != '\\';
}

// The drive whose readiness decides a drive-letter route, as "X:\"; empty for a share.
std::string DriveOf(const std::string& route) {
  std::size_t at = route.starts_with("\\\\?\\") ? 4 : 0;
  if (route.size() > at + 1 && IsLetter(route[at]) && route[at + 1] == ':')
    return std::string(1, route[at]) + ":\\";
  return {};
}

// The name of the lock every run on this route holds where its entry cannot be
// found (no folder there yet, no store): the entry's own name for the route as
// typed, whatever the case or the separators it was written with, so that it is
// the entry's lock once the folder is there under that name.
std::string LockName(const std::string& route) {
  std::string key = files::ascii::Upper(route);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return EntryPlace::RegistryIdOf(EntryPlace::IdOf(key));
}

Code CodeOf(const files::Error& e) {
  switch (e.code) {
    case files::codes::kAccessDenied: return Code::AccessDenied;
    case files::codes::kSharingViolation:
    case files::codes::kLockViolation: return Code::InUse;
    case files::codes::kDiskFull:
    case files::codes::kHandleDiskFull: return Code::DiskFull;
    default: return Code::Other;
  }
}

}  // namespace

Problem FromError(const files::Error& e, Step step, std::string path) {
  Problem p;
  p.code = CodeOf(e);
  p.step = step;
  p.path = std::move(path);
  p.systemCode = e.code;
  p.systemMessage = e.reason;
  p.call = e.api;
  return p;
}

Problem Simple(Code code, std::string path, Step step) {
  Problem p;
  p.code = code;
  p.step = step;
  p.path = std::move(path);
  return p;
}


int ExitCode(const InstallResult& r) {
  switch (r.outcome) {
    case Outcome::Installed: return exit_codes::kInstalled;
    case Outcome::Refused: return exit_codes::kRefused;
    case Outcome::Failed: return exit_codes::kFailed;
    case Outcome::Cancelled:
      return r.copyStarted ? exit_codes::kCancelledDuring : exit_codes::kCancelledBefore;
  }
  return exit_codes::kFailed;
}

bool IsFullPath(const std::string& s) {
  if (s.size() >= 3 && IsLetter(s[0]) && s[1] == ':' && (s[2] == '\\' || s[2] == '/')) return true;
  if (s.starts_with("\\\\?\\UNC\\")) return ServerAndShare(s, 8);
  if (s.starts_with("\\\\?\\"))
    return s.size() >= 7 && IsLetter(s[4]) && s[5] == ':' && s[6] == '\\';
  if (s.starts_with("\\\\.\\")) return false;
  if (s.starts_with("\\\\")) return ServerAndShare(s, 2);
  return false;
}

struct Installer::Row {
  std::size_t index;
  std::string source, destination, temporary;
  bool copied = false;
  std::optional<files::Digest> expected;  // what the pack's SHA256SUMS lists for it
  files::Digest digest{};                 // of the bytes copied
};

Installer::Installer(System fs, std::string route, Progress progress, Log* log,
                     flow::Language language)
    : fs_(fs), route_(std::move(route)), progress_(std::move(progress)), log_(log), language_(language) {
  result_.route = route_;
}

Installer::~Installer() = default;

void Installer::Note(const std::string& text) {
  if (log_) log_->Line(text);
}

InstallResult Installer::Run() {
  if (Begin())
    while (Step()) {
    }
  return result_;
}

bool Installer::Begin() {
  begun_ = true;
  Note("route: \"" + route_ + "\"");
  Check();
  if (!result_.problems.empty()) {
    result_.outcome = Outcome::Refused;
    finished_ = true;
    KeepLeftovers();
    for (const Problem& p : result_.problems)
      Note("check failed: " + LogText(p));
    return false;
  }
  Note("checks passed");
  return true;
}

void Installer::Check() {
  std::vector<Problem>& problems = result_.problems;
  // A path the system would read against some current folder installs somewhere
  // no one asked for: nothing else is worth asking of it.
  if (!IsFullPath(route_)) {
    problems.push_back(Simple(Code::NotFullPath, route_));
    return;
  }
  if (std::string drive = DriveOf(route_); !drive.empty() && !fs_.browsing.IsDriveReady(drive)) {
    Problem p = Simple(Code::DriveNotReady, route_);
    // A letter no drive has wants another route, not a disk.
    const char letter = files::ascii::Upper(drive[0]);
    const std::vector<files::DriveInfo> drives = fs_.browsing.Drives();
    p.noSuchDrive = std::none_of(drives.begin(), drives.end(),
                                 [letter](const files::DriveInfo& d) { return d.letter == letter; });
    problems.push_back(std::move(p));
    return;
  }
  // One lock per folder, however it is reached: by its entry where the folder exists.
  files::Result<EntryPlace> entry = LocateEntry(fs_, route_);
  files::Result<std::string> final = entry.ok() ? fs_.files.FinalPath(route_) : files::Result<std::string>::Fail(entry.error);
  lock_ = fs_.files.TryLock(entry.ok() ? entry.value->RegistryId() : LockName(route_));
  if (!lock_) {
    Problem p = Simple(Code::InUse, route_);
    p.routeInUse = true;
    problems.push_back(std::move(p));
    return;
  }
  if (entry.ok() && final.ok()) {
    finalPath_ = std::move(*final.value);
    store_.emplace(fs_, std::move(*entry.value), route_, log_);
    // What an earlier run left is finished or undone first, leftovers included:
    // they would count against the free space.
    Recovery recovered = store_->Recover();
    if (recovered.undone) Note("the interrupted install is undone: the route is as it was before it");
    result_.keptEarlier = std::move(recovered.keptAt);
    if (!recovered.problems.empty()) {
      problems = std::move(recovered.problems);
      return;
    }
  }

  const std::string app = fs_.browsing.AppFolder();
  for (std::size_t i = 0; i < kPackFiles.size(); ++i) {
    const PackFile& row = kPackFiles[i];
    const std::string destination = InRoute(route_, row.destination);
    Row r{i, app + "\\" + row.source, destination, TemporaryPath(destination)};
    const files::PathKind atTemporary = fs_.files.Inspect(r.temporary).kind;
    if (atTemporary == files::PathKind::Folder) {
      // Not this program's: a folder the copy cannot write over, named for what it stands in the way of.
      Problem p = Simple(Code::NotAFile, r.temporary);
      p.atTemporary = true;
      problems.push_back(std::move(p));
    } else if (atTemporary == files::PathKind::File) {
      Note("removing a temporary file left by an earlier run: \"" + r.temporary + "\"");
      if (files::Status failed = fs_.files.Remove(r.temporary)) {
        Problem p = FromError(*failed, Step::Check, r.temporary);
        p.code = Code::LeftoverTemporary;
        problems.push_back(std::move(p));
      }
    }
    rows_.push_back(std::move(r));
  }

  std::uint64_t needed = 0;
  for (const Row& r : rows_) {
    files::PathFacts facts = fs_.files.Inspect(r.source);
    if (facts.kind == files::PathKind::None) {
      problems.push_back(Simple(Code::PackFileMissing, r.source));
      continue;
    }
    if (facts.kind == files::PathKind::Folder) {
      problems.push_back(Simple(Code::NotAFile, r.source));
      continue;
    }
    files::Result<std::uint64_t> size = fs_.files.FileSize(r.source);
    if (!size.ok()) {
      Problem p = FromError(size.error, Step::Check, r.source);
      p.code = Code::PackFileUnreadable;
      problems.push_back(std::move(p));
      continue;
    }
    needed += *size.value;
  }

  ReadSums();
  if (store_) ReadStore(needed);

  for (const char* folder : kRouteFolders)
    if (std::string path = InRoute(route_, folder); !fs_.files.FolderExists(path))
      problems.push_back(Simple(Code::MissingFolder, path));

  for (const Row& r : rows_) CheckDestination(r.destination);
  // A route that is there but has no place in the store could not be undone.
  if (!store_ && fs_.files.FolderExists(route_))
    problems.push_back(FromError(entry.ok() ? final.error : entry.error, Step::Check, route_));

  total_ = needed;
  // A drive that cannot tell its free space is left to the copy itself, which
  // fails cleanly when the disk fills.
  files::Result<std::uint64_t> free = fs_.files.FreeSpace(route_);
  if (free.ok() && *free.value < needed) {
    Problem p = Simple(Code::NotEnoughSpace, route_);
    p.needed = needed;
    p.available = *free.value;
    problems.push_back(std::move(p));
  }
}

// The digests the pack carries, if it carries any: each file is checked against
// its own as it is copied, before anything is put in place.
void Installer::ReadSums() {
  const std::string path = fs_.browsing.AppFolder() + "\\" + kSumsFile;
  if (fs_.files.Inspect(path).kind == files::PathKind::None) {
    Note("the pack carries no SHA256SUMS: its files are copied unchecked");
    return;
  }
  files::Result<std::string> text = fs_.browsing.ReadBytes(path);
  if (!text.ok()) {
    Problem p = FromError(text.error, Step::Check, path);
    p.code = Code::PackFileUnreadable;
    result_.problems.push_back(std::move(p));
    return;
  }
  ParsedSums parsed = ParseSums(*text.value);
  if (parsed.refusal) {
    Problem p = Simple(Code::PackSumsMalformed, path);
    p.line = parsed.refusal->line;
    p.sumsProblem = parsed.refusal->problem;
    result_.problems.push_back(std::move(p));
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
    result_.problems.push_back(std::move(p));
    return;
  }
  for (Row& r : rows_) r.expected = parsed.sums.Find(relatives[r.index]);
  Note("the pack's SHA256SUMS lists every file: each is checked as it is copied");
}

// What is already at a destination must be a file that a replace may take.
void Installer::CheckDestination(const std::string& destination) {
  files::PathFacts facts = fs_.files.Inspect(destination);
  if (facts.kind == files::PathKind::None) return;
  if (facts.kind == files::PathKind::Folder) {
    result_.problems.push_back(Simple(Code::NotAFile, destination));
    return;
  }
  if (facts.readOnly) {
    result_.problems.push_back(Simple(Code::ReadOnly, destination));
    return;
  }
  if (files::Status refused = fs_.files.ProbeReplace(destination)) {
    Problem p = FromError(*refused, Step::Check, destination);
    if (p.code == Code::InUse) p.holder = fs_.files.HolderOf(destination);
    result_.problems.push_back(std::move(p));
  }
}

bool Installer::Step() {
  if (Advance()) return true;
  KeepLeftovers();
  return false;
}

// What the store could not remove so far reaches the outcome beside this run's own leftovers.
void Installer::KeepLeftovers() {
  if (store_)
    for (Problem& p : store_->TakeLeftovers()) result_.stuck.push_back(std::move(p));
}

bool Installer::Advance() {
  if (!begun_ && !Begin()) return false;
  if (finished_) return false;
  if (cancelRequested_ && !placing_) {
    copy_.reset();  // its temporary goes with it
    hash_.reset();
    RemoveTemporaries();
    result_.outcome = Outcome::Cancelled;
    finished_ = true;
    Note(result_.copyStarted ? "cancelled during the copy: the route is as it was"
                             : "cancelled before the copy");
    return false;
  }
  if (current_ < rows_.size()) return CopyStep();
  PlaceAll();
  return false;
}

bool Installer::CopyStep() {
  Row& row = rows_[current_];
  // The source or the destination: the one the failed call names.
  auto copyFailure = [&row](const files::Error& e) {
    Problem p = FromError(e, Step::Copy, e.path == row.source ? row.source : row.destination);
    p.source = row.source;
    p.destination = row.destination;
    return p;
  };
  if (!copy_) {
    if (progress_.copying) progress_.copying(row.index);
    result_.copyStarted = true;
    files::Result<std::unique_ptr<files::Copy>> started = fs_.files.StartCopy(row.source, row.temporary);
    if (!started.ok()) {
      Fail(copyFailure(started.error));
      return false;
    }
    copy_ = std::move(*started.value);
    files::Result<files::Sha256> hash = files::Sha256::Create();
    if (!hash.ok()) {
      copy_.reset();
      Fail(copyFailure(hash.error));
      return false;
    }
    hash_.emplace(std::move(*hash.value));
  }
  // The digest is taken from the bytes the copy reads anyway, not by a second read.
  bool done = false;
  files::Status hashFailed;
  files::Status failed = copy_->Next(
      [this, &hashFailed](const char* data, std::size_t n) {
        done_ += n;
        if (!hashFailed) hashFailed = hash_->Update(data, n);
      },
      done);
  if (!failed) failed = hashFailed;
  files::Result<files::Digest> digest;
  if (!failed && done) {
    digest = hash_->Final();
    if (!digest.ok()) failed = digest.error;
  }
  if (!failed && done) failed = copy_->Finish();
  if (failed) {
    copy_.reset();
    hash_.reset();
    Fail(copyFailure(*failed));
    return false;
  }
  if (progress_.bytes) progress_.bytes(done_, total_);
  if (!done) return true;
  const std::uint64_t bytes = copy_->Size();
  copy_.reset();
  hash_.reset();
  row.copied = true;
  row.digest = *digest.value;
  if (row.expected && *row.expected != row.digest) {
    // A damaged download or medium: nothing of it may reach the route.
    Problem p = Simple(Code::PackDamaged, row.source);
    p.step = Step::Copy;
    p.source = row.source;
    p.destination = row.destination;
    Note("the pack file \"" + row.source + "\" is damaged: SHA-256 " + files::ToHex(row.digest) +
         ", SHA256SUMS lists " + files::ToHex(*row.expected));
    Fail(std::move(p));
    result_.outcome = Outcome::Refused;
    return false;
  }
  result_.files.push_back({row.source, row.destination, bytes, row.digest});
  Note("copied \"" + row.source + "\" to \"" + row.temporary + "\" (" + std::to_string(bytes) +
       " bytes, SHA-256 " + files::ToHex(row.digest) + ")");
  if (progress_.copied) progress_.copied(row.index);
  ++current_;
  return true;
}

// The store's side of the checks: the record read, and the room for the old files counted.
void Installer::ReadStore(std::uint64_t needed) {
  std::vector<Problem>& problems = result_.problems;
  if (std::optional<Problem> failed = store_->ReadRecord(previous_)) {
    problems.push_back(std::move(*failed));
    return;
  }
  // Every file this install replaces is kept first, in the store.
  std::uint64_t kept = 0;
  for (const Row& r : rows_)
    if (auto size = fs_.files.FileSize(r.destination); size.ok()) kept += *size.value;
  // The store may not be made yet: its drive tells the room.
  const EntryPlace& entry = store_->Entry();
  files::Result<std::uint64_t> free = fs_.files.FreeSpace(entry.store.substr(0, 3));
  const bool sameDisk = entry.store.substr(0, 3) == entry.key.substr(0, 3);
  const std::uint64_t wanted = kept + (sameDisk ? needed : 0);
  if (free.ok() && *free.value < wanted) {
    Problem p = Simple(Code::NotEnoughSpace, entry.store);
    p.needed = wanted;
    p.available = *free.value;
    problems.push_back(std::move(p));
  }
}

void Installer::PlaceAll() {
  placing_ = true;
  if (progress_.placing) progress_.placing();
  if (std::optional<Problem> failed = store_->MakeEntry()) {
    Fail(std::move(*failed));
    return;
  }
  Journal journal;
  Record record;
  if (!Plan(journal, record)) {
    store_->CleanUp(previous_);
    return;
  }
  // Only now does anything change for good: the journal first, whole and flushed.
  if (std::optional<Problem> failed = store_->Begin(journal)) {
    Fail(std::move(*failed));
    store_->CleanUp(previous_);
    return;
  }
  for (const Aside& a : journal.asides)
    if (std::optional<Problem> failed = store_->SetAside(journal.keptFolder, a)) {
      Undo(journal, std::move(*failed), 0);
      return;
    }
  // One file at a time, each whole, read back past the cache and flushed.
  for (std::size_t i = 0; i < journal.changes.size(); ++i) {
    const Change& change = journal.changes[i];
    Row& row = rows_[change.row];
    if (std::optional<Problem> failed = store_->Apply(change, row.temporary)) {
      failed->source = row.source;
      failed->destination = row.destination;
      // A move that failed changed nothing; one that was made left no temporary.
      const bool moved = fs_.files.Inspect(row.temporary).kind == files::PathKind::None;
      Undo(journal, std::move(*failed), moved ? i + 1 : i);
      return;
    }
    row.copied = false;
    Note("put in place \"" + row.destination + "\" (" + std::to_string(result_.files[change.row].bytes) +
         " bytes)");
  }
  // The uninstaller and the programs-list entry, then the commit: only a
  // record written and flushed makes the install whole.
  entryWritten_ = true;
  if (std::optional<Problem> failed = store_->SyncListing(record)) {
    Undo(journal, std::move(*failed));
    return;
  }
  if (std::optional<Problem> failed = store_->Commit(record)) {
    Undo(journal, std::move(*failed));
    return;
  }
  // Committed: what cannot be cleaned up now is said, and the next run's recovery removes it.
  store_->CleanUp(record);
  result_.outcome = Outcome::Installed;
  finished_ = true;
  Note("installed");
}

// What each row goes from and to, the old contents kept in the store, and the
// record this install commits.
bool Installer::Plan(Journal& journal, Record& record) {
  const EntryPlace& entry = store_->Entry();
  journal.key = entry.key;
  journal.kind = JournalKind::Install;
  record.key = entry.key;
  record.path = finalPath_;
  record.route = route_;
  const files::Moment now = fs_.machine.Now();
  record.installedAt = std::chrono::sys_seconds(std::chrono::seconds(now.utcSeconds));
  record.localDate = files::Padded(static_cast<std::uint64_t>(now.year), 4) +
                     files::Padded(static_cast<std::uint64_t>(now.month), 2) +
                     files::Padded(static_cast<std::uint64_t>(now.day), 2);
  record.language = language_ == flow::Language::English ? flow::Language::English : flow::Language::Spanish;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    const Content installed{result_.files[i].bytes, row.digest};
    std::optional<Problem> unreadable;
    std::optional<Content> there = store_->ContentOf(row.destination, unreadable);
    if (unreadable) {
      unreadable->step = Step::Place;
      Fail(std::move(*unreadable));
      return false;
    }
    // Only what a file held just before this pack last wrote it is kept: over
    // the pack's own content, what that install kept stays kept. A file another
    // pack changed in between keeps its new content, and what the record kept
    // for it goes to the user's kept folder.
    const std::optional<RowFiles>& before = previous_ ? previous_->rows[i] : std::nullopt;
    std::optional<Content> kept = there;
    if (before && there == before->installed) kept = before->kept;
    else if (before && before->kept) journal.asides.push_back(Aside{i, *before->kept});
    if (there && (there != installed || kept == there))
      if (std::optional<Problem> failed = store_->Store(row.destination, *there)) {
        Fail(std::move(*failed));
        return false;
      }
    record.rows[i] = RowFiles{installed, kept};
    if (there == installed) {
      store_->Discard(row.temporary, Step::Place);
      row.copied = false;
      Note("already in place \"" + row.destination + "\"");
      continue;
    }
    journal.changes.push_back(Change{i, there, installed});
  }
  if (!journal.asides.empty()) {
    journal.keptFolder = store_->NewKeptFolder();
    for (const Aside& a : journal.asides) result_.files[a.row].keptAt = store_->AsidePath(journal.keptFolder, a.row);
  }
  journal.record = Write(record);
  return true;
}

// A failure once the journal is written: the route gets back what it held, the
// entry what the record on disk says, so that all is exactly as it was.
void Installer::Undo(const Journal& journal, Problem problem, std::size_t begun) {
  std::vector<Problem> stuck = store_->Undo(journal, nullptr, begun);
  if (stuck.empty() && entryWritten_)
    if (std::optional<Problem> failed = store_->SyncListing(previous_)) stuck.push_back(std::move(*failed));
  if (stuck.empty()) store_->CleanUp(previous_);  // its leftovers reach the outcome in Fail
  for (Problem& p : stuck) {
    std::string kept;
    for (const Change& c : journal.changes)
      if (rows_[c.row].destination == p.path && c.before) kept = store_->Entry().Stored(*c.before);
    Note("could not give back \"" + p.path + "\": " + CodeName(p.code));
    result_.leftChanged.push_back({std::move(p), std::move(kept)});
  }
  for (InstalledFile& f : result_.files) f.keptAt.clear();
  Fail(std::move(problem));
}

void Installer::Fail(Problem problem) {
  Note(std::string("failed to ") + StepName(problem.step) + ": " + LogText(problem));
  result_.problems.push_back(std::move(problem));
  result_.outcome = Outcome::Failed;
  finished_ = true;
  RemoveTemporaries();
}

// Removes what this run left under a temporary name (a placed file has none).
void Installer::RemoveTemporaries() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].copied) continue;
    if (files::Status failed = fs_.files.Remove(rows_[i].temporary)) {
      Problem p = FromError(*failed, Step::Copy, rows_[i].temporary);
      p.code = Code::LeftoverTemporary;
      result_.stuck.push_back(std::move(p));
    }
  }
}

}  // namespace install
