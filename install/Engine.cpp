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

}  // namespace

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
  std::uint64_t size = 0;                 // the source's, as the checks found it
  bool copied = false;                    // a finished temporary of this run is there
  std::optional<files::Digest> expected;  // what the pack's SHA256SUMS lists for it
  files::Digest digest{};                 // of the bytes copied, or of the content found in place
  // The row's workers', read by the caller once every worker has ended: the look at the
  // destination, then the copy and, beside it on a worker of its own, the hash of the source.
  std::unique_ptr<files::Copy> copy;      // kept open past its finish: the read-back reads its source again
  std::unique_ptr<files::Reader> reader;  // the source read again for its hash, while the copy holds it
  std::optional<files::Sha256> hash;      // of the bytes that reader reads
  std::optional<Content> there;           // what the destination held, when it held a file
  bool mayHold = false;                   // its destination is a file of the pack file's size
  bool copyNow = false;                   // its copy starts at once, beside the look
  bool inPlace = false;                   // the destination holds the pack's content already
  bool heldAlready = false;               // so it did at the checks, which then count nothing for it
  // Copied beside a look that may yet find the pack's content there, which makes the copy moot.
  bool Speculative() const { return mayHold && copyNow; }
  bool kept = false;                      // `there` is in the store
  std::optional<Problem> problem, copyProblem, hashProblem;  // each written by one worker only
};

Installer::Installer(System fs, std::string route, Progress progress, Log* log,
                     flow::Language language)
    : fs_(fs), route_(std::move(route)), progress_(std::move(progress)), log_(log), language_(language) {
  result_.route = route_;
}

// A run dropped midway stops its workers first: they use its rows.
Installer::~Installer() {
  cancelRequested_ = true;
  workers_.reset();
}

std::optional<Problem> RouteProblem(System fs, const std::string& route) {
  if (std::string drive = DriveOf(route); !drive.empty() && !fs.browsing.IsDriveReady(drive)) {
    Problem p = Simple(Code::DriveNotReady, route);
    // A letter no drive has wants another route, not a disk.
    const char letter = files::ascii::Upper(drive[0]);
    const std::vector<files::DriveInfo> drives = fs.browsing.Drives();
    p.driveNotReady.noSuchDrive = std::none_of(drives.begin(), drives.end(),
                                 [letter](const files::DriveInfo& d) { return d.letter == letter; });
    return p;
  }
  if (fs.files.Inspect(route).kind == files::PathKind::File) return Simple(Code::NotAFolder, route);
  return std::nullopt;
}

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
    MarkStorePlaces(fs_, result_.problems);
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
  files::Error noPlace;
  std::vector<Problem>& problems = result_.problems;
  if (!HoldRoute(noPlace)) {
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
  if (store_) ReadStore(needed);
  CheckPlaces();
  // A route that is there but has no place in the store could not be undone.
  if (!store_ && fs_.files.FolderExists(route_)) problems.push_back(FromError(noPlace, Step::Check, route_));

  total_ = needed;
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
void Installer::CheckPlaces() {
  for (const char* folder : kRouteFolders)
    if (std::string path = InRoute(route_, folder); !fs_.files.FolderExists(path))
      result_.problems.push_back(Simple(Code::MissingFolder, path));
  for (const PackFile& row : kPackFiles) CheckDestination(InRoute(route_, row.destination));
}

// The route itself: a full path on a drive that is ready, held by this run alone, with what an
// earlier run left finished or undone. False when nothing else is worth asking of it; `noPlace`
// says why a route that exists has no place in the store.
bool Installer::HoldRoute(files::Error& noPlace) {
  std::vector<Problem>& problems = result_.problems;
  // A path the system would read against some current folder installs somewhere
  // no one asked for: nothing else is worth asking of it.
  if (!IsFullPath(route_)) {
    problems.push_back(Simple(Code::NotFullPath, route_));
    return false;
  }
  if (std::optional<Problem> p = RouteProblem(fs_, route_)) {
    problems.push_back(std::move(*p));
    return false;
  }
  // One lock per folder, however it is reached: by its entry where the folder exists.
  files::Result<EntryPlace> entry = LocateEntry(fs_, route_);
  files::Result<std::string> final = entry.ok() ? fs_.files.FinalPath(route_) : files::Result<std::string>::Fail(entry.error);
  Checked<std::unique_ptr<files::Lock>> held =
      LockRoute(fs_, entry.ok() ? entry.value->id : LockName(route_), false, log_);
  if (!held) {
    problems.push_back(std::move(held).problem());
    return false;
  }
  lock_ = std::move(*held);
  if (!lock_) {
    Problem p = Simple(Code::InUse, route_);
    p.inUse.route = true;
    problems.push_back(std::move(p));
    return false;
  }
  if (!entry.ok() || !final.ok()) {
    noPlace = entry.ok() ? final.error : entry.error;
    return true;
  }
  finalPath_ = std::move(*final.value);
  store_.emplace(fs_, std::move(*entry.value), route_, log_);
  // What an earlier run left is finished or undone first, leftovers included:
  // they would count against the free space.
  Recovery recovered = store_->Recover();
  if (recovered.undone) Note("the interrupted install is undone: the route is as it was before it");
  result_.keptEarlier = std::move(recovered.keptAt);
  problems = std::move(recovered.problems);
  return problems.empty();
}

// A row a pack file, each with the temporary its copy writes; one an earlier run left is removed
// (recovery has done so already where the route has its entry in the store).
void Installer::ListRows() {
  const std::string app = fs_.browsing.AppFolder();
  for (std::size_t i = 0; i < kPackFiles.size(); ++i) {
    const PackFile& row = kPackFiles[i];
    const std::string destination = InRoute(route_, row.destination);
    Row r{i, app + "\\" + row.source, destination, TemporaryPath(destination)};
    if (Checked<> cleared = ClearLeftTemporary(fs_, r.temporary, log_); !cleared)
      result_.problems.push_back(std::move(cleared).problem());
    rows_.push_back(std::move(r));
  }
}

// Each pack file there and readable, with its size: the bytes the install needs.
std::uint64_t Installer::CheckSources() {
  std::uint64_t needed = 0;
  for (Row& r : rows_) {
    files::PathFacts facts = fs_.files.Inspect(r.source);
    if (facts.kind == files::PathKind::None) {
      result_.problems.push_back(Simple(Code::PackFileMissing, r.source));
      continue;
    }
    if (facts.kind == files::PathKind::Folder) {
      result_.problems.push_back(Simple(Code::NotAFile, r.source));
      continue;
    }
    files::Result<std::uint64_t> size = fs_.files.FileSize(r.source);
    if (!size.ok()) {
      Problem p = FromError(size.error, Step::Check, r.source);
      p.code = Code::PackFileUnreadable;
      result_.problems.push_back(std::move(p));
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
void Installer::ReadSums() {
  const PackDigests* builtIn = fs_.digests;
  const std::string path = fs_.browsing.AppFolder() + "\\" + kSumsFile;
  if (fs_.files.Inspect(path).kind == files::PathKind::None) {
    if (builtIn) {
      for (Row& r : rows_) r.expected = (*builtIn)[r.index];
      Note("each file is checked as it is copied against the SHA-256 built into Setup.exe");
    } else {
      Note("the pack carries no SHA256SUMS: its files are copied unchecked");
    }
    return;
  }
  files::Result<std::string> text = fs_.browsing.ReadBytes(path, kSumsLimit);
  if (!text.ok() && text.error.code == files::codes::kFileTooLarge) {
    result_.problems.push_back(PastLimit(path, kSumsLimit));
    return;
  }
  if (!text.ok()) {
    Problem p = FromError(text.error, Step::Check, path);
    p.code = Code::PackFileUnreadable;
    result_.problems.push_back(std::move(p));
    return;
  }
  ParsedSums parsed = ParseSums(*text.value);
  if (parsed.refusal) {
    Problem p = Simple(Code::PackSumsMalformed, path);
    p.sumsMalformed.line = parsed.refusal->line;
    p.sumsMalformed.problem = parsed.refusal->problem;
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
  // A list that disagrees with the program came with another pack, or was changed with a file.
  if (builtIn)
    for (Row& r : rows_)
      if (*r.expected != (*builtIn)[r.index]) {
        Problem p = Simple(Code::PackDamaged, path);
        p.detail = std::string(relatives[r.index]);
        p.packDamaged.sumsDisagree = true;
        result_.problems.push_back(std::move(p));
        return;
      }
  Note(builtIn ? "the pack's SHA256SUMS agrees with the SHA-256 built into Setup.exe: each file is checked as it is copied"
               : "the pack's SHA256SUMS lists every file: each is checked as it is copied");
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
    if (p.code == Code::InUse) p.inUse.holder = fs_.files.HolderOf(destination);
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
    Stop();
    result_.outcome = Outcome::Cancelled;
    finished_ = true;
    Note(result_.copyStarted ? "cancelled during the copy: the route is as it was"
                             : "cancelled before the copy");
    return false;
  }
  if (!result_.copyStarted) return StartCopies();
  if (workers_) return CopyStep();
  PlaceAll();
  return false;
}

// Every row on a worker of its own: each first looks at what its destination holds (kept in
// the store, or found to be the pack's content already), then copies its pack file.
bool Installer::StartCopies() {
  result_.copyStarted = true;
  // A file there is kept in the store as the copies run: the route's entry first.
  for (const Row& r : rows_)
    if (!entryMade_ && fs_.files.Inspect(r.destination).kind == files::PathKind::File) {
      if (Checked<> made = store_->MakeEntry(); !made) {
        Fail(std::move(made).problem());
        return false;
      }
      entryMade_ = true;
    }
  // Read back where the pack's own source is no slower than the route: else the placed file is hashed.
  const files::DriveKind kind = fs_.files.KindOfDrive(fs_.browsing.AppFolder());
  slowSource_ = kind == files::DriveKind::Removable || kind == files::DriveKind::CdRom ||
                kind == files::DriveKind::Network;
  // A row whose destination is missing or of another size than its pack file copies whatever it
  // holds: its copy and hash start at once, beside the keeping of that file. One of the pack
  // file's size may hold the pack's content: where the record says this pack put it there, its copy
  // waits for the look; elsewhere it seldom does, and the copy starts at once too, to be dropped if it does.
  std::vector<files::Task> tasks;
  for (Row& r : rows_) {
    const bool there = fs_.files.Inspect(r.destination).kind == files::PathKind::File;
    files::Result<std::uint64_t> size = there ? fs_.files.FileSize(r.destination) : files::Result<std::uint64_t>{};
    r.mayHold = there && size.ok() && *size.value == r.size;
    r.copyNow = !r.mayHold || !PutThereBefore(r);
    partsLeft_[r.index] = there && r.copyNow ? 1 : 0;
    if (there) tasks.push_back([this, &r] { return Look(r); });
  }
  OpenCopies(tasks, true);
  workers_ = fs_.files.StartWorkers(std::move(tasks));
  Report();
  return true;
}

bool Installer::CopyStep() {
  const bool ended = workers_->Wait(kStepWait);
  Report();
  if (!ended) return true;
  workers_.reset();
  if (!copiesOpened_) {
    copiesOpened_ = true;
    std::vector<files::Task> tasks;
    OpenCopies(tasks, false);
    if (!tasks.empty()) {
      workers_ = fs_.files.StartWorkers(std::move(tasks));
      return true;
    }
  }
  Report();
  EndCopies();
  return !finished_;
}

// Lowers the run's failing row to this one: every row after it stops.
void Installer::FailAt(std::size_t row) {
  for (std::size_t low = failedRow_; row < low && !failedRow_.compare_exchange_weak(low, row);) {
  }
}

namespace {

// A problem of one row, which names its source and its destination.
Problem OfRow(Problem p, const std::string& source, const std::string& destination) {
  p.source = source;
  p.destination = destination;
  return p;
}

// A failed call of a row's: about its source where the call names it, else its destination.
Problem RowFailure(const files::Error& e, Step step, const std::string& source, const std::string& destination) {
  return OfRow(FromError(e, step, e.path == source ? source : destination), source, destination);
}

}  // namespace

// On the caller's thread, in row order: each row to copy opens its copy and, beside it, its
// source again for the hash (after the copy, which shares only reading: no writer can change
// the source from then on), and adds the two tasks that run them. `now`: the rows that copy
// whatever their destination holds; else those whose look found no pack content there.
void Installer::OpenCopies(std::vector<files::Task>& tasks, bool now) {
  for (Row& row : rows_) {
    if (failedRow_ < row.index || cancelRequested_) break;
    if (now ? !row.copyNow : row.copyNow || row.inPlace || row.problem) continue;
    auto fail = [this, &row](const files::Error& e) {
      row.copyProblem = RowFailure(e, Step::Copy, row.source, row.destination);
      row.copy.reset();
      row.reader.reset();
      if (!row.Speculative()) FailAt(row.index);  // else the report decides, as for a part that failed
    };
    files::Result<std::unique_ptr<files::Copy>> started = fs_.files.StartCopy(row.source, row.temporary);
    if (!started.ok()) {
      fail(started.error);
      continue;
    }
    row.copy = std::move(*started.value);
    files::Result<std::unique_ptr<files::Reader>> reader = fs_.files.StartRead(row.source);
    if (!reader.ok()) {
      fail(reader.error);
      continue;
    }
    row.reader = std::move(*reader.value);
    files::Result<files::Sha256> hash = files::Sha256::Create();
    if (!hash.ok()) {
      fail(hash.error);
      continue;
    }
    row.hash.emplace(std::move(*hash.value));
    partsLeft_[row.index] += 2;
    tasks.push_back([this, &row] { return CopyChunk(row); });
    tasks.push_back([this, &row] { return HashChunk(row); });
  }
}

// One of the row's parts (its look where it copies anyway, its copy, its hash) has ended whole:
// the row is done once all have.
void Installer::PartDone(Row& row) {
  if (--partsLeft_[row.index] == 0) rowDone_[row.index] = true;
}

// A part of the row's copy failed. Where the look may yet find the pack's content there, the copy
// was not needed: the report, once the row is done, decides. Else every row after it stops now.
void Installer::EndPart(Row& row) {
  if (row.Speculative()) PartDone(row);
  else FailAt(row.index);
}

// Whether the record says this pack put its content at the row's destination.
bool Installer::PutThereBefore(const Row& row) const {
  const std::optional<RowFiles>& before = previous_ ? previous_->rows[row.index] : std::nullopt;
  return before && before->installed.size == row.size && (!row.expected || before->installed.sha256 == *row.expected);
}

// On the row's worker: what its destination holds. Only a file of the pack's size may hold its
// content: its digest must be the listed one (without a list, the pack file's own); then the row
// is done. Any other file is kept, hashed as it is copied into the store, while the row's copy
// runs (it writes only the temporary beside it). It logs nothing and reports only through atomics.
bool Installer::Look(Row& row) {
  if (cancelRequested_ || failedRow_ < row.index) return false;
  auto fail = [this, &row](Problem p) {
    row.problem = OfRow(std::move(p), row.source, row.destination);
    FailAt(row.index);
    return false;
  };
  auto failure = [&row](const files::Error& e) { return RowFailure(e, Step::Copy, row.source, row.destination); };
  // Where the row copies anyway, the look is one of its parts.
  auto looked = [this, &row] {
    if (row.copyNow) PartDone(row);
    return false;
  };
  if (fs_.files.Inspect(row.destination).kind != files::PathKind::File) return looked();  // gone since
  files::Result<std::uint64_t> size = fs_.files.FileSize(row.destination);
  if (row.mayHold && size.ok() && *size.value == row.size) {
    std::optional<files::Digest> pack = row.expected;
    if (!pack) {
      files::Result<files::Digest> source = fs_.files.HashFile(row.source);
      if (!source.ok()) {
        source.error.path = row.source;
        return fail(failure(source.error));
      }
      pack = *source.value;
    }
    // Where this pack put its content, it is likely there still: hashed alone. Any other file is
    // hashed as it is kept, and not stored if it proves to be the pack's.
    if (!row.copyNow) {
      files::Result<files::Digest> now = fs_.files.HashFile(row.destination);
      if (!now.ok()) return fail(failure(now.error));
      row.there = Content{*size.value, *now.value};
    } else {
      if (Checked<> kept = store_->Keep(row.destination, row.index, row.there, &*pack); !kept) return fail(kept.problem());
      row.kept = row.there->sha256 != *pack;
    }
    if (row.there->sha256 == *pack) {
      row.inPlace = true;
      if (row.copyNow) return looked();  // the row is done with its copy, which then goes
      done_ += 2 * row.size;
      rowDone_[row.index] = true;
      return false;
    }
    if (row.kept) return looked();
  }
  if (Checked<> kept = store_->Keep(row.destination, row.index, row.there); !kept) return fail(kept.problem());
  row.kept = true;
  return looked();
}

// On a worker: the next chunk of the row's copy, to its end and its flush.
bool Installer::CopyChunk(Row& row) {
  auto stop = [&row] {
    row.copy.reset();  // its temporary goes with it
    return false;
  };
  // A failure of this row (its hash's) or of one before it stops the copy.
  if (cancelRequested_ || failedRow_ <= row.index) return stop();
  auto fail = [this, &row, &stop](const files::Error& e) {
    row.copyProblem = RowFailure(e, Step::Copy, row.source, row.destination);
    EndPart(row);
    return stop();
  };
  bool done = false;
  if (files::Status failed = row.copy->Next([this](const char*, std::size_t n) { done_ += n; }, done))
    return fail(*failed);
  if (!done) return true;
  if (files::Status unflushed = row.copy->Finish()) return fail(*unflushed);
  row.copied = true;
  PartDone(row);
  return false;
}

// On a worker of its own beside the copy: the next chunk of the source's hash. The digest is of
// the bytes the copy reads too: the source cannot change while the copy holds it, and the
// read-back compares the placed file with it byte for byte.
bool Installer::HashChunk(Row& row) {
  auto stop = [&row] {
    row.reader.reset();
    row.hash.reset();
    return false;
  };
  if (cancelRequested_ || failedRow_ <= row.index) return stop();
  auto fail = [this, &row, &stop](const files::Error& e) {
    row.hashProblem = OfRow(FromError(e, Step::Copy, row.source), row.source, row.destination);
    EndPart(row);
    return stop();
  };
  bool done = false;
  files::Status hashFailed;
  files::Status failed = row.reader->Next(
      [this, &row, &hashFailed](const char* data, std::size_t n) {
        done_ += n;
        if (!hashFailed) hashFailed = row.hash->Update(data, n);
      },
      done);
  if (!failed) failed = hashFailed;
  if (failed) return fail(*failed);
  if (!done) return true;
  files::Result<files::Digest> digest = row.hash->Final();
  if (!digest.ok()) return fail(digest.error);
  row.digest = *digest.value;
  stop();
  PartDone(row);
  return false;
}

// On the caller's thread: the bytes so far, each row done in order from the first (with its log
// line), and the lowest row still copying. A row after a failed one is never told as copied.
void Installer::Report() {
  while (reported_ < rows_.size() && rowDone_[reported_] && reported_ < failedRow_) {
    Row& row = rows_[reported_];
    if (row.inPlace) row.digest = row.there->sha256;  // not the copy's, made beside the look
    if (!row.inPlace && (row.copyProblem || row.hashProblem)) {
      FailAt(row.index);
      break;
    }
    if (!row.inPlace && row.expected && *row.expected != row.digest) {
      // A damaged download or medium: nothing of it may reach the route.
      row.problem = OfRow(Simple(Code::PackDamaged, row.source, Step::Copy), row.source, row.destination);
      FailAt(row.index);
      break;
    }
    result_.files.push_back({row.source, row.destination, row.size, row.digest});
    if (row.kept)
      Note("kept the file it replaces, \"" + row.destination + "\", as \"" + store_->Entry().Stored(*row.there) + "\"");
    if (row.inPlace)
      Note("already in place \"" + row.destination + "\" (SHA-256 " + files::ToHex(row.digest) + ")");
    else
      Note("copied \"" + row.source + "\" to \"" + row.temporary + "\" (" + std::to_string(row.size) +
           " bytes, SHA-256 " + files::ToHex(row.digest) + ")");
    if (progress_.copied) progress_.copied(row.index);
    ++reported_;
  }
  if (reported_ < rows_.size() && reported_ != copying_ && reported_ < failedRow_) {
    copying_ = reported_;
    if (progress_.copying) progress_.copying(copying_);
  }
  // Each byte is read twice, by the copy and by the hash.
  if (progress_.bytes) progress_.bytes(done_ / 2, total_);
}

// Every worker has ended: the lowest failing row's problem is the run's; else the files go in place.
void Installer::EndCopies() {
  if (failedRow_ == SIZE_MAX) return;
  Row& row = rows_[failedRow_];
  Problem problem = std::move(row.problem ? *row.problem : row.copyProblem ? *row.copyProblem : *row.hashProblem);
  const bool damaged = problem.code == Code::PackDamaged;
  if (damaged)
    Note("the pack file \"" + row.source + "\" is damaged: SHA-256 " + files::ToHex(row.digest) +
         ", the pack's is " + files::ToHex(*row.expected));
  Stop();
  Fail(std::move(problem));
  if (damaged) result_.outcome = Outcome::Refused;
}

// The copies dropped (their temporaries go), the finished temporaries removed, and what the
// rows kept in the store and no record names removed: the route and the entry as they were.
void Installer::Stop() {
  workers_.reset();
  for (Row& r : rows_) {
    r.copy.reset();
    r.reader.reset();
    r.hash.reset();
  }
  RemoveTemporaries();
  for (Row& r : rows_) r.copied = false;
  if (entryMade_) store_->CleanUp(previous_);
}

// The store's side of the checks: the record read, and the room for the old files counted.
void Installer::ReadStore(std::uint64_t needed) {
  std::vector<Problem>& problems = result_.problems;
  Checked<std::optional<Record>> read = store_->ReadRecord();
  previous_ = read ? std::move(*read) : std::nullopt;
  if (!read) {
    problems.push_back(std::move(read).problem());
    return;
  }
  // Every file this install replaces is kept first, in the store.
  // The store may not be made yet: its drive tells the room.
  const EntryPlace& entry = store_->Entry();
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
void Installer::FindHeldAlready() {
  if (std::exchange(heldLooked_, true)) return;
  for (Row& r : rows_) {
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
std::uint64_t Installer::ToWrite(bool sources) const {
  std::uint64_t bytes = 0;
  for (const Row& r : rows_) {
    if (r.heldAlready) continue;
    if (sources) bytes += r.size;
    else if (auto size = fs_.files.FileSize(r.destination); size.ok()) bytes += *size.value;
  }
  return bytes;
}

void Installer::PlaceAll() {
  placing_ = true;
  // A copy made beside a look that found the pack's content there goes, and that file stays.
  RemoveTemporaries(true);
  if (progress_.placing) progress_.placing();
  if (Checked<> made = store_->MakeEntry(); !made) {
    Fail(std::move(made).problem());
    return;
  }
  entryMade_ = true;
  Journal journal;
  Record record;
  Plan(journal, record);
  // Only now does anything change for good: the journal first, whole and flushed.
  if (Checked<> begun = store_->Begin(journal); !begun) {
    Fail(std::move(begun).problem());
    store_->CleanUp(previous_);
    return;
  }
  for (const Aside& a : journal.asides)
    if (Checked<> set = store_->SetAside(*journal.kept, a); !set) {
      // A damaged one goes to the user as such, and the install goes on: the record names it no more.
      if (set.problem().code == Code::StoreDamaged) {
        InstalledFile& f = result_.files[a.row];
        Checked<std::string> keptAt = store_->SetDamagedAside(journal, a.row, a.content);
        f.keptDamaged = keptAt.ok();
        if (keptAt) {
          f.keptAt = std::move(*keptAt);
          continue;
        }
        set = std::move(keptAt).problem();
      }
      Undo(journal, std::move(set).problem(), 0);
      return;
    }
  // One file at a time, each whole.
  for (std::size_t i = 0; i < journal.changes.size(); ++i) {
    const Change& change = journal.changes[i];
    Row& row = rows_[change.row];
    if (Checked<> applied = store_->Apply(change, row.temporary); !applied) {
      applied.problem().source = row.source;
      applied.problem().destination = row.destination;
      // A move that failed changed nothing; one that was made left no temporary.
      const bool moved = fs_.files.Inspect(row.temporary).kind == files::PathKind::None;
      Undo(journal, std::move(applied).problem(), moved ? i + 1 : i);
      return;
    }
    row.copied = false;
    Note("put in place \"" + row.destination + "\" (" + std::to_string(row.size) + " bytes)");
  }
  // Then each read back past the cache and flushed, all at once; the lowest row that fails is told.
  std::vector<std::optional<Problem>> readBack(journal.changes.size());
  std::vector<files::Task> tasks;
  for (std::size_t i = 0; i < journal.changes.size(); ++i)
    tasks.push_back([this, &journal, &readBack, i] {
      readBack[i] = ReadBack(rows_[journal.changes[i].row]);
      return false;
    });
  fs_.files.RunAll(std::move(tasks));
  for (Row& r : rows_) r.copy.reset();  // the sources close
  // A row read back wrong holds what this run wrote, whatever the disk made of it: it goes back too.
  std::vector<std::size_t> misread;
  for (std::size_t i = 0; i < readBack.size(); ++i)
    if (readBack[i] && readBack[i]->code == Code::ReadBackDiffers) misread.push_back(journal.changes[i].row);
  for (std::optional<Problem>& failed : readBack)
    if (failed) {
      Undo(journal, std::move(*failed), SIZE_MAX, misread);
      return;
    }
  // The uninstaller and the programs-list entry, then the commit: only a
  // record written and flushed makes the install whole.
  entryWritten_ = true;
  if (Checked<> listed = store_->SyncListing(record); !listed) {
    Undo(journal, std::move(listed).problem());
    return;
  }
  if (Checked<> committed = store_->Commit(record); !committed) {
    Undo(journal, std::move(committed).problem());
    return;
  }
  // Committed: what cannot be cleaned up now is said, and the next run's recovery removes it.
  store_->CleanUp(record);
  result_.outcome = Outcome::Installed;
  finished_ = true;
  Note("installed");
}

// On a worker: the placed file as the disk holds it, past the cache, must be what was copied:
// compared byte for byte with its source, read again through the handle its copy kept open,
// or, from a removable, optical or network source, hashed. Then its new name is flushed.
std::optional<Problem> Installer::ReadBack(const Row& row) {
  auto failure = [&row](const files::Error& e) {
    return OfRow(FromError(e, Step::Place, row.destination), row.source, row.destination);
  };
  bool same = false;
  if (slowSource_) {
    files::Result<files::Digest> back = fs_.files.HashFile(row.destination);
    if (!back.ok()) return failure(back.error);
    same = *back.value == row.digest;
  } else if (files::Status failed = row.copy->CompareBack(row.destination, same)) {
    return failure(*failed);
  }
  if (!same) return OfRow(Simple(Code::ReadBackDiffers, row.destination, Step::Place), row.source, row.destination);
  if (files::Status failed = fs_.files.FlushFile(row.destination)) return failure(*failed);
  return std::nullopt;
}

// What each row goes from and to, the old contents kept in the store, and the
// record this install commits. A row that holds the pack's content already is left
// as it is, out of the journal.
void Installer::Plan(Journal& journal, Record& record) {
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
    const Content installed{row.size, row.digest};
    const std::optional<Content> there = row.inPlace ? std::optional<Content>(installed) : row.there;
    // Only what a file held just before this pack last wrote it is kept: over
    // the pack's own content, what that install kept stays kept. A file another
    // pack changed in between keeps its new content, and what the record kept
    // for it goes to the user's kept folder (unless that was the pack's own
    // content, which was never stored a second time). A file that held the pack's
    // content already keeps that content, named by its SHA-256 and not stored again.
    const std::optional<RowFiles>& before = previous_ ? previous_->rows[i] : std::nullopt;
    std::optional<Content> kept = there;
    if (before && there == before->installed) kept = before->kept;
    else if (before && before->kept && before->kept != before->installed)
      journal.asides.push_back(Aside{i, *before->kept});
    record.rows[i] = RowFiles{installed, kept};
    if (row.inPlace) continue;
    journal.changes.push_back(Change{i, there, installed});
  }
  if (!journal.asides.empty()) {
    journal.kept = store_->NewKeptName();
    for (const Aside& a : journal.asides) result_.files[a.row].keptAt = store_->AsidePath(*journal.kept, a.row);
  }
  journal.record = Write(record);
}

// A failure once the journal is written: the route gets back what it held, the
// entry what the record on disk says, so that all is exactly as it was.
void Installer::Undo(const Journal& journal, Problem problem, std::size_t begun,
                     const std::vector<std::size_t>& misread) {
  std::vector<UndoneFile> undone;
  std::vector<Problem> stuck = store_->Undo(journal, &undone, begun, misread);
  if (stuck.empty() && entryWritten_)
    if (Checked<> listed = store_->SyncListing(previous_); !listed) stuck.push_back(std::move(listed).problem());
  if (stuck.empty()) store_->CleanUp(previous_);  // its leftovers reach the outcome as the step ends
  for (Problem& p : stuck) {
    std::string kept;
    for (const Change& c : journal.changes)
      if (rows_[c.row].destination == p.path && c.before) kept = store_->Entry().Stored(*c.before);
    Note("could not give back \"" + p.path + "\": " + CodeName(p.code));
    result_.leftChanged.push_back({std::move(p), std::move(kept)});
  }
  // A row whose old content was damaged keeps the pack's file; what is left of that content is named.
  for (const UndoneFile& u : undone)
    if (u.state == FileState::OldContentDamaged)
      result_.leftChanged.push_back({Simple(Code::StoreDamaged, u.destination, Step::Place), u.keptAt});
  // Only the old contents of rows another program changed meanwhile are where the user finds them now.
  for (InstalledFile& f : result_.files) {
    if (f.keptDamaged) continue;  // moved out of the store for good
    f.keptAt.clear();
    for (const UndoneFile& u : undone)
      if (u.destination == f.destination && u.state != FileState::OldContentDamaged) f.keptAt = u.keptAt;
  }
  Fail(std::move(problem));
}

void Installer::Fail(Problem problem) {
  Note(std::string("failed to ") + StepName(problem.step) + ": " + LogText(problem));
  result_.problems.push_back(std::move(problem));
  MarkStorePlaces(fs_, result_.problems);
  result_.outcome = Outcome::Failed;
  finished_ = true;
  RemoveTemporaries();
}

// Removes what this run left under a temporary name (a placed file has none); with `inPlace`, only
// of the rows whose destination proved to hold the pack's content.
void Installer::RemoveTemporaries(bool inPlace) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].copied || (inPlace && !rows_[i].inPlace)) continue;
    rows_[i].copied = false;
    if (files::Status failed = fs_.files.Remove(rows_[i].temporary)) {
      Problem p = FromError(*failed, Step::Copy, rows_[i].temporary);
      p.code = Code::LeftoverTemporary;
      result_.stuck.push_back(std::move(p));
      continue;
    }
    // Durably: a temporary that a power loss brought back would read as a run cut short.
    const std::string& temporary = rows_[i].temporary;
    static_cast<void>(fs_.files.FlushFile(temporary.substr(0, temporary.find_last_of('\\'))));
  }
}

}  // namespace install
