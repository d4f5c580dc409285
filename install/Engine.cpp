// The install engine: every check first, then the copy in chunks, then all four files in place.
#include "install/Engine.h"

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "install/Pack.h"
#include "install/Sums.h"

namespace install {

namespace {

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
  std::string key;
  for (char c : route) key += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "PackMaruvelSorvane6-route-%016llx",
                static_cast<unsigned long long>(h));
  return name;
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

const char* CodeName(Code code) {
  switch (code) {
    case Code::MissingFolder: return "missing-folder";
    case Code::NotFullPath: return "not-full-path";
    case Code::DriveNotReady: return "drive-not-ready";
    case Code::NotAFile: return "not-a-file";
    case Code::PackFileMissing: return "pack-file-missing";
    case Code::PackFileUnreadable: return "pack-file-unreadable";
    case Code::NotEnoughSpace: return "not-enough-space";
    case Code::ReadOnly: return "read-only";
    case Code::InUse: return "in-use";
    case Code::AccessDenied: return "access-denied";
    case Code::DiskFull: return "disk-full";
    case Code::LeftoverTemporary: return "leftover-temporary";
    case Code::PackDamaged: return "pack-damaged";
    case Code::PackSumsMalformed: return "pack-sums-malformed";
    case Code::Other: return "other";
  }
  return "other";
}

const char* StepName(Step step) {
  switch (step) {
    case Step::Check: return "check";
    case Step::Copy: return "copy";
    case Step::Place: return "place";
  }
  return "check";
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Installed: return "installed";
    case Outcome::Refused: return "refused";
    case Outcome::Failed: return "failed";
    case Outcome::Cancelled: return "cancelled";
  }
  return "failed";
}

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

Installer::Installer(files::FileServices& fs, std::string route, Progress progress, Log* log)
    : fs_(fs), route_(std::move(route)), progress_(std::move(progress)), log_(log) {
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
    problems.push_back(Simple(Code::DriveNotReady, route_));
    return;
  }
  lock_ = fs_.TryLock(LockName(route_));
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
    Row r{i, app + "\\" + row.source, route_ + row.destination, TemporaryPath(route_ + row.destination)};
    if (fs_.Inspect(r.temporary).kind == files::PathKind::File) {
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

  for (const char* folder : kRouteFolders)
    if (!fs_.FolderExists(route_ + folder)) problems.push_back(Simple(Code::MissingFolder, route_ + folder));

  for (const Row& r : rows_) CheckDestination(r.destination);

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
    p.detail = SumsProblemName(parsed.refusal->problem);
    result_.problems.push_back(std::move(p));
    return;
  }
  const std::size_t archivos = std::string("Archivos\\").size();
  for (Row& r : rows_) r.expected = parsed.sums.Find(std::string(kPackFiles[r.index].source).substr(archivos));
  Note("the pack's SHA256SUMS lists its files: each is checked as it is copied");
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
    RemoveTemporaries(0);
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

void Installer::PlaceAll() {
  placing_ = true;
  if (progress_.placing) progress_.placing();
  // Only now does anything under the route change: one file at a time, each whole.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    if (files::Status failed = fs_.PutInPlace(row.temporary, row.destination)) {
      Problem p = FromError(*failed, Step::Place, row.destination);
      p.source = row.source;
      p.destination = row.destination;
      files::PathFacts now = fs_.Inspect(row.destination);
      if (now.kind == files::PathKind::Folder) p.code = Code::NotAFile;
      else if (now.readOnly) p.code = Code::ReadOnly;
      if (p.code == Code::InUse) p.holder = fs_.HolderOf(row.destination);
      result_.placed = i;
      Fail(std::move(p));
      return;
    }
    Note("put in place \"" + row.destination + "\" (" + std::to_string(result_.files[i].bytes) + " bytes)");
  }
  result_.outcome = Outcome::Installed;
  finished_ = true;
  Note("installed");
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
  RemoveTemporaries(placing_ ? result_.placed : 0);
}

// Removes what this run left under a temporary name, from row `from` on.
void Installer::RemoveTemporaries(std::size_t from) {
  for (std::size_t i = from; i < rows_.size(); ++i) {
    if (!rows_[i].copied) continue;
    if (files::Status failed = fs_.Remove(rows_[i].temporary))
      result_.stuck.push_back(rows_[i].temporary + " (" + failed->reason + ")");
  }
}

}  // namespace install
