// The install engine: every check first, then the copy in chunks, then all four files in place.
#include "install/Engine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <utility>
#include <vector>

#include "core/files/Digits.h"
#include "install/Pack.h"
#include "install/Record.h"
#include "install/Store.h"
#include "install/Sums.h"

namespace install {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "server\share" at `pos`: two parts, neither empty, the first ended by "\".
bool ServerAndShare(const std::string& s, std::size_t pos) {
  std::size_t cut = s.find('\\', pos);
  if (cut == std::string::npos || cut == pos) return false;
  std::size_t share = cut + 1;
  return share < s.size() && s[share] != '\\';
}

// The drive whose readiness decides a drive-letter route, as "X:\"; empty for a share.
std::string DriveOf(const std::string& route) {
  std::size_t at = StartsWith(route, "\\\\?\\") ? 4 : 0;
  if (route.size() > at + 1 && IsLetter(route[at]) && route[at + 1] == ':')
    return std::string(1, route[at]) + ":\\";
  return {};
}

// The name of the lock every run on this route holds: one per folder, whatever
// the case or the separators it was written with.
std::string LockName(const std::string& route) {
  std::string key = Upper(route);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  return "PackMaruvelSorvane6-route-" + files::Hex(h, 16);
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

Problem FromError(const files::Error& e, Step step, std::string path) {
  Problem p;
  p.code = CodeOf(e);
  p.step = step;
  p.path = std::move(path);
  p.systemCode = e.code;
  p.systemMessage = e.reason;
  return p;
}

Problem Simple(Code code, std::string path) {
  Problem p;
  p.code = code;
  p.path = std::move(path);
  return p;
}

}  // namespace

int ExitCode(const Result& r) {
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
  if (StartsWith(s, "\\\\?\\UNC\\")) return ServerAndShare(s, 8);
  if (StartsWith(s, "\\\\?\\"))
    return s.size() >= 7 && IsLetter(s[4]) && s[5] == ':' && s[6] == '\\';
  if (StartsWith(s, "\\\\.\\")) return false;
  if (StartsWith(s, "\\\\")) return ServerAndShare(s, 2);
  return false;
}

struct Installer::Row {
  std::size_t index;
  std::string source, destination, temporary;
  bool copied = false;
  std::optional<files::Digest> expected;  // what the pack's SHA256SUMS lists for it
  files::Digest digest{};                 // of the bytes copied
};

Installer::Installer(files::FileServices& fs, std::string route, Progress progress, Log* log,
                     flow::Language language)
    : fs_(fs), route_(std::move(route)), progress_(std::move(progress)), log_(log), language_(language) {
  result_.route = route_;
}

Installer::~Installer() = default;

void Installer::Note(const std::string& text) {
  if (log_) log_->Line(text);
}

Result Installer::Run() {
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
    for (const Problem& p : result_.problems)
      Note(std::string("check failed: ") + CodeName(p.code) + " \"" + p.path + "\"" +
           (p.systemCode ? " (system error " + std::to_string(*p.systemCode) + ": " + p.systemMessage + ")" : ""));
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
  if (std::string drive = DriveOf(route_); !drive.empty() && !fs_.IsDriveReady(drive)) {
    Problem p = Simple(Code::DriveNotReady, route_);
    // A letter no drive has wants another route, not a disk.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
    const std::vector<files::DriveInfo> drives = fs_.Drives();
    p.noSuchDrive = std::none_of(drives.begin(), drives.end(),
                                 [letter](const files::DriveInfo& d) { return d.letter == letter; });
    problems.push_back(std::move(p));
    return;
  }
  // One lock per folder, however it is reached: by its entry where the folder exists.
  files::Result<EntryPlace> entry = LocateEntry(fs_, route_, false);
  if (entry.ok()) entry_ = std::move(*entry.value);
  lock_ = fs_.TryLock(entry_ ? entry_->RegistryId() : LockName(route_));
  if (!lock_) {
    Problem p = Simple(Code::InUse, route_);
    p.routeInUse = true;
    problems.push_back(std::move(p));
    return;
  }

  // Leftovers of a killed run go first: they would count against the free space.
  const std::string app = fs_.AppFolder();
  for (std::size_t i = 0; i < kPackFiles.size(); ++i) {
    const PackFile& row = kPackFiles[i];
    const std::string destination = InRoute(route_, row.destination);
    Row r{i, app + "\\" + row.source, destination, TemporaryPath(destination)};
    const files::PathKind atTemporary = fs_.Inspect(r.temporary).kind;
    if (atTemporary == files::PathKind::Folder) {
      // Not this program's: a folder the copy cannot write over, named for what it stands in the way of.
      Problem p = Simple(Code::NotAFile, r.temporary);
      p.atTemporary = true;
      problems.push_back(std::move(p));
    } else if (atTemporary == files::PathKind::File) {
      Note("removing a temporary file left by an earlier run: \"" + r.temporary + "\"");
      if (files::Status failed = fs_.Remove(r.temporary)) {
        Problem p = FromError(*failed, Step::Check, r.temporary);
        p.code = Code::LeftoverTemporary;
        problems.push_back(std::move(p));
      }
    }
    rows_.push_back(std::move(r));
  }

  std::uint64_t needed = 0;
  for (const Row& r : rows_) {
    files::PathFacts facts = fs_.Inspect(r.source);
    if (facts.kind == files::PathKind::None) {
      problems.push_back(Simple(Code::PackFileMissing, r.source));
      continue;
    }
    if (facts.kind == files::PathKind::Folder) {
      problems.push_back(Simple(Code::NotAFile, r.source));
      continue;
    }
    files::Result<std::uint64_t> size = fs_.FileSize(r.source);
    if (!size.ok()) {
      Problem p = FromError(size.error, Step::Check, r.source);
      p.code = Code::PackFileUnreadable;
      problems.push_back(std::move(p));
      continue;
    }
    needed += *size.value;
  }

  ReadSums();
  if (entry_) ReadStore(needed);

  for (const char* folder : kRouteFolders)
    if (std::string path = InRoute(route_, folder); !fs_.FolderExists(path))
      problems.push_back(Simple(Code::MissingFolder, path));

  for (const Row& r : rows_) CheckDestination(r.destination);
  // A route that is there but has no place in the store could not be undone.
  if (!entry_ && fs_.FolderExists(route_)) problems.push_back(FromError(entry.error, Step::Check, route_));

  total_ = needed;
  // A drive that cannot tell its free space is left to the copy itself, which
  // fails cleanly when the disk fills.
  files::Result<std::uint64_t> free = fs_.FreeSpace(route_);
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
  const std::string path = fs_.AppFolder() + "\\" + kSumsFile;
  if (fs_.Inspect(path).kind == files::PathKind::None) {
    Note("the pack carries no SHA256SUMS: its files are copied unchecked");
    return;
  }
  files::Result<std::string> text = fs_.ReadBytes(path);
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
  files::PathFacts facts = fs_.Inspect(destination);
  if (facts.kind == files::PathKind::None) return;
  if (facts.kind == files::PathKind::Folder) {
    result_.problems.push_back(Simple(Code::NotAFile, destination));
    return;
  }
  if (facts.readOnly) {
    result_.problems.push_back(Simple(Code::ReadOnly, destination));
    return;
  }
  if (files::Status refused = fs_.ProbeReplace(destination)) {
    Problem p = FromError(*refused, Step::Check, destination);
    if (p.code == Code::InUse) p.holder = fs_.HolderOf(destination);
    result_.problems.push_back(std::move(p));
  }
}

bool Installer::Step() {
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
    files::Result<std::unique_ptr<files::Copy>> started = fs_.StartCopy(row.source, row.temporary);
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

// The store's side of the checks: an install that was cut short is undone
// first, the record read, and the room for the old files counted.
void Installer::ReadStore(std::uint64_t needed) {
  std::vector<Problem>& problems = result_.problems;
  if (fs_.Inspect(entry_->Journal()).kind == files::PathKind::File) {
    Note("an install into this route was interrupted: its old files are put back first");
    files::Result<std::string> text = fs_.ReadBytes(entry_->Journal());
    std::string why;
    std::optional<Journal> journal =
        text.ok() ? ReadJournal(*text.value, entry_->key, &why) : std::nullopt;
    std::vector<std::string> stuck;
    if (!journal) stuck.push_back(entry_->Journal() + " (" + (text.ok() ? why : text.error.reason) + ")");
    else stuck = UndoJournal(fs_, *entry_, route_, *journal);
    for (const std::string& s : stuck) {
      Problem p = Simple(Code::Other, entry_->Journal());
      p.systemMessage = s;
      problems.push_back(std::move(p));
    }
    if (stuck.empty()) Note("the interrupted install is undone: the route is as it was before it");
  }
  files::Result<std::optional<Record>> record = LoadRecord(fs_, *entry_);
  if (!record.ok()) {
    Problem p = FromError(record.error, Step::Check, entry_->Record());
    p.code = Code::Other;
    problems.push_back(std::move(p));
  } else {
    previous_ = std::move(*record.value);
  }
  // Every file this install replaces is kept first, in the store.
  std::uint64_t kept = 0;
  for (const Row& r : rows_)
    if (auto size = fs_.FileSize(r.destination); size.ok()) kept += *size.value;
  // The store may not be made yet: its drive tells the room.
  files::Result<std::uint64_t> free = fs_.FreeSpace(entry_->store.substr(0, 3));
  const bool sameDisk = entry_->store.substr(0, 3) == entry_->key.substr(0, 3);
  const std::uint64_t wanted = kept + (sameDisk ? needed : 0);
  if (free.ok() && *free.value < wanted) {
    Problem p = Simple(Code::NotEnoughSpace, entry_->store);
    p.needed = wanted;
    p.available = *free.value;
    problems.push_back(std::move(p));
  }
}

void Installer::PlaceAll() {
  placing_ = true;
  if (progress_.placing) progress_.placing();
  if (!KeepOldFiles() || !WriteJournal()) return;
  // Only now does anything under the route change: one file at a time, each whole.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    if (old_[i] && old_[i]->sha256 == row.digest) {
      // The same content already: nothing to put in place.
      fs_.Remove(row.temporary);
      row.copied = false;
      Note("already in place \"" + row.destination + "\"");
      continue;
    }
    if (files::Status failed = fs_.PutInPlace(row.temporary, row.destination)) {
      Problem p = FromError(*failed, Step::Place, row.destination);
      p.source = row.source;
      p.destination = row.destination;
      files::PathFacts now = fs_.Inspect(row.destination);
      if (now.kind == files::PathKind::Folder) p.code = Code::NotAFile;
      else if (now.readOnly) p.code = Code::ReadOnly;
      if (p.code == Code::InUse) p.holder = fs_.HolderOf(row.destination);
      Undo(std::move(p));
      return;
    }
    row.copied = false;
    placed_[i] = true;
    Note("put in place \"" + row.destination + "\" (" + std::to_string(result_.files[i].bytes) + " bytes)");
  }
  // What the disk holds, past its cache, must be what was copied.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    files::Result<files::Digest> back = fs_.HashFile(row.destination);
    if (back.ok() && *back.value == row.digest) continue;
    Problem p = back.ok() ? Simple(Code::ReadBackDiffers, row.destination)
                          : FromError(back.error, Step::Place, row.destination);
    p.step = Step::Place;
    p.source = row.source;
    p.destination = row.destination;
    Undo(std::move(p));
    return;
  }
  Note("read back: the four files hold what was copied");
  Commit();
  result_.outcome = Outcome::Installed;
  finished_ = true;
  Note("installed");
}

// Each file that is there is copied to the store before anything replaces it.
bool Installer::KeepOldFiles() {
  if (files::Result<std::string> store = fs_.StoreFolder(true); !store.ok()) {
    Fail(FromError(store.error, Step::Place, entry_->store));
    return false;
  }
  if (files::Status failed = fs_.MakeFolder(entry_->store + "\\routes"); failed ||
      (failed = fs_.MakeFolder(entry_->folder))) {
    Fail(FromError(*failed, Step::Place, entry_->folder));
    return false;
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::string pending = entry_->Pending(i);
    RemoveIfThere(fs_, pending);
    if (fs_.Inspect(rows_[i].destination).kind != files::PathKind::File) continue;
    files::Result<Content> kept = CopyKeeping(fs_, rows_[i].destination, pending);
    if (!kept.ok()) {
      Problem p = FromError(kept.error, Step::Place, rows_[i].destination);
      RemovePending(fs_, *entry_);
      Fail(std::move(p));
      return false;
    }
    old_[i] = *kept.value;
    Note("kept the file it replaces, \"" + rows_[i].destination + "\", as \"" + pending + "\"");
  }
  return true;
}

// Before the first file goes in place: what an interrupted run must undo.
bool Installer::WriteJournal() {
  Journal journal;
  journal.key = entry_->key;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    journal.rows[i] = RowFiles{Content{result_.files[i].bytes, rows_[i].digest}, old_[i]};
  if (files::Status failed = fs_.WriteWhole(entry_->Journal(), Write(journal))) {
    RemovePending(fs_, *entry_);
    Fail(FromError(*failed, Step::Place, entry_->Journal()));
    return false;
  }
  return true;
}

// A failure while placing: the files already placed get their old content back,
// or go where there was none, so that the route is exactly as it was.
void Installer::Undo(Problem problem) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!placed_[i]) continue;
    const std::string& destination = rows_[i].destination;
    files::Status failed =
        old_[i] ? PutBack(fs_, entry_->Pending(i), destination) : fs_.Remove(destination);
    if (!failed) {
      placed_[i] = false;
      continue;
    }
    result_.leftChanged.push_back(destination + (old_[i] ? " (" + entry_->Pending(i) + ")" : ""));
    Note("could not give back \"" + destination + "\": " + failed->reason);
  }
  if (result_.leftChanged.empty()) {
    RemovePending(fs_, *entry_);
    fs_.Remove(entry_->Journal());
    Note("the files already in place have their old content back: the route is as it was");
  }
  Fail(std::move(problem));
}

// The install is whole: its record, the kept files by row, the copy of Setup.exe
// that uninstalls, and the entry in the system's list of programs.
void Installer::Commit() {
  Record record;
  record.key = entry_->key;
  record.route = route_;
  record.installedAt = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  record.language = language_ == flow::Language::English ? RecordLanguage::English : RecordLanguage::Spanish;
  std::array<bool, kPackFiles.size()> keepNew{};
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    RowFiles row{Content{result_.files[i].bytes, rows_[i].digest}, std::nullopt};
    const std::optional<RowFiles>& before = previous_ ? previous_->rows[i] : std::nullopt;
    // Only what the file held just before this pack last wrote it is kept: over
    // the pack's own content, the first install's old file stays.
    if (old_[i] && before && before->installed == *old_[i]) row.kept = before->kept;
    else if (old_[i]) {
      row.kept = old_[i];
      keepNew[i] = true;
    }
    record.rows[i] = row;
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (keepNew[i]) {
      if (files::Status failed = fs_.PutInPlace(entry_->Pending(i), entry_->Kept(i)))
        Note("could not keep \"" + entry_->Pending(i) + "\": " + failed->reason);
    } else {
      RemoveIfThere(fs_, entry_->Pending(i));
      if (!record.rows[i]->kept) RemoveIfThere(fs_, entry_->Kept(i));
    }
  }
  if (files::Status failed = fs_.WriteWhole(entry_->Record(), Write(record)))
    Note("the install record cannot be written: " + failed->reason);
  else
    Note("the install record is \"" + entry_->Record() + "\"");
  Register();
  fs_.Remove(entry_->Journal());
}

void Installer::Fail(Problem problem) {
  Note(std::string("failed to ") + StepName(problem.step) + " \"" + problem.path + "\": " +
       CodeName(problem.code) +
       (problem.systemCode ? " (system error " + std::to_string(*problem.systemCode) + ": " +
                                 problem.systemMessage + ")"
                           : ""));
  result_.problems.push_back(std::move(problem));
  result_.outcome = Outcome::Failed;
  finished_ = true;
  RemoveTemporaries();
}

void Installer::Register() {
  const std::string setup = entry_->Setup();
  if (Upper(fs_.SelfPath()) != Upper(setup)) {
    if (files::Status failed = fs_.CopySelf(setup)) {
      Note("the uninstaller cannot be copied to \"" + setup + "\": " + failed->reason);
      return;
    }
  }
  std::string name = route_;
  while (name.size() > 1 && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  name = name.substr(name.find_last_of("\\/") + 1);
  std::uint64_t bytes = 0;
  for (const InstalledFile& f : result_.files) bytes += f.bytes;
  const auto today = std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  const std::string date = files::Padded(static_cast<std::uint64_t>(static_cast<int>(today.year())), 4) +
                           files::Padded(static_cast<unsigned>(today.month()), 2) +
                           files::Padded(static_cast<unsigned>(today.day()), 2);
  files::Entry e;
  e.id = entry_->RegistryId();
  e.displayName = "Pack Maruvel Sorvane 6 (" + name + ")";
  e.installLocation = route_;
  e.displayVersion = "6";
  e.publisher = "Maruvel Sorvane";
  e.installDate = date;
  e.displayIcon = setup + ",0";
  e.estimatedSizeKiB = static_cast<std::uint32_t>((bytes + 1023) / 1024);
  // Whole command lines the system starts as they stand: no route path to quote.
  e.uninstallString = "\"" + setup + "\" /UNINSTALL=" + entry_->id;
  e.quietUninstallString = e.uninstallString + " /VERYSILENT";
  if (files::Status failed = fs_.Register(e))
    Note("the pack cannot be added to the list of installed programs: " + failed->reason);
  else
    Note("listed in the installed programs as \"" + e.displayName + "\" (" + e.id + ")");
}

// Removes what this run left under a temporary name (a placed file has none).
void Installer::RemoveTemporaries() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].copied) continue;
    if (files::Status failed = fs_.Remove(rows_[i].temporary))
      result_.stuck.push_back(rows_[i].temporary + " (" + failed->reason + ")");
  }
}

}  // namespace install
