// The rows' work on the workers: the look at each destination, the copies and the hashes, and
// their report in row order on the caller's thread.
#include "install/Copies.h"

#include <utility>

#include "core/files/Sha256.h"

namespace install {

struct Copies::Row : CopiedRow {
  // The row's workers', read by the caller once every worker has ended: the look at the
  // destination, then the copy and, beside it on a worker of its own, the hash of the source.
  std::unique_ptr<files::Reader> reader;  // the source read again for its hash, while the copy holds it
  std::optional<files::Sha256> hash;      // of the bytes that reader reads
  bool mayHold = false;                   // its destination is a file of the pack file's size
  bool copyNow = false;                   // its copy starts at once, beside the look
  // Copied beside a look that may yet find the pack's content there, which makes the copy moot.
  bool Speculative() const { return mayHold && copyNow; }
  bool kept = false;                      // `there` is in the store
  std::optional<Problem> problem, copyProblem, hashProblem;  // each written by one worker only
};

namespace {

// A failed call of a row's: about its source where the call names it, else its destination.
Problem RowFailure(const files::Error& e, Step step, const std::string& source, const std::string& destination) {
  return OfRow(FromError(e, step, e.path == source ? source : destination), source, destination);
}

}  // namespace

Copies::Copies(System fs, const Progress& progress, Log* log) : fs_(fs), progress_(progress), log_(log) {}

Copies::~Copies() {
  cancelRequested_ = true;
  workers_.reset();
}

void Copies::Note(const std::string& text) {
  if (log_) log_->Line(text);
}

// Every row on a worker of its own: each first looks at what its destination holds (kept in
// the store, or found to be the pack's content already), then copies its pack file.
Checked<> Copies::Start(Plan& plan, InstallResult& result) {
  plan_ = &plan;
  rows_.resize(plan.rows.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) static_cast<PlannedRow&>(rows_[i]) = plan.rows[i];
  // A file there is kept in the store as the copies run: the route's entry first.
  for (const Row& r : rows_)
    if (!entryMade_ && fs_.files.Inspect(r.destination).kind == files::PathKind::File) {
      if (Checked<> made = plan_->store->MakeEntry(); !made) return std::move(made).problem();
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
  Report(result);
  return {};
}

Checked<> Copies::Step(InstallResult& result) {
  const bool ended = workers_->Wait(kStepWait);
  Report(result);
  if (!ended) return {};
  workers_.reset();
  if (!copiesOpened_) {
    copiesOpened_ = true;
    std::vector<files::Task> tasks;
    OpenCopies(tasks, false);
    if (!tasks.empty()) {
      workers_ = fs_.files.StartWorkers(std::move(tasks));
      return {};
    }
  }
  Report(result);
  return EndCopies(result);
}

// Lowers the run's failing row to this one: every row after it stops.
void Copies::FailAt(std::size_t row) {
  for (std::size_t low = failedRow_; row < low && !failedRow_.compare_exchange_weak(low, row);) {
  }
}

// On the caller's thread, in row order: each row to copy opens its copy and, beside it, its
// source again for the hash (after the copy, which shares only reading: no writer can change
// the source from then on), and adds the two tasks that run them. `now`: the rows that copy
// whatever their destination holds; else those whose look found no pack content there.
void Copies::OpenCopies(std::vector<files::Task>& tasks, bool now) {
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
void Copies::PartDone(Row& row) {
  if (--partsLeft_[row.index] == 0) rowDone_[row.index] = true;
}

// A part of the row's copy failed. Where the look may yet find the pack's content there, the copy
// was not needed: the report, once the row is done, decides. Else every row after it stops now.
void Copies::EndPart(Row& row) {
  if (row.Speculative()) PartDone(row);
  else FailAt(row.index);
}

// Whether the record says this pack put its content at the row's destination.
bool Copies::PutThereBefore(const Row& row) const {
  const std::optional<RowFiles>& before = plan_->previous ? plan_->previous->rows[row.index] : std::nullopt;
  return before && before->installed.size == row.size && (!row.expected || before->installed.sha256 == *row.expected);
}

// On the row's worker: what its destination holds. Only a file of the pack's size may hold its
// content: its digest must be the listed one (without a list, the pack file's own); then the row
// is done. Any other file is kept, hashed as it is copied into the store, while the row's copy
// runs (it writes only the temporary beside it). It logs nothing and reports only through atomics.
bool Copies::Look(Row& row) {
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
      if (Checked<> kept = plan_->store->Keep(row.destination, row.index, row.there, &*pack); !kept)
        return fail(kept.problem());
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
  if (Checked<> kept = plan_->store->Keep(row.destination, row.index, row.there); !kept) return fail(kept.problem());
  row.kept = true;
  return looked();
}

// On a worker: the next chunk of the row's copy, to its end and its flush.
bool Copies::CopyChunk(Row& row) {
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
bool Copies::HashChunk(Row& row) {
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
void Copies::Report(InstallResult& result) {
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
    result.files.push_back({row.source, row.destination, row.size, row.digest});
    if (row.kept)
      Note("kept the file it replaces, \"" + row.destination + "\", as \"" + plan_->store->Entry().Stored(*row.there) + "\"");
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
  if (progress_.bytes) progress_.bytes(done_ / 2, plan_->total);
}

// Every worker has ended: the lowest failing row's problem is the run's; else the files go in place.
Checked<> Copies::EndCopies(InstallResult& result) {
  if (failedRow_ == SIZE_MAX) return {};
  Row& row = rows_[failedRow_];
  Problem problem = std::move(row.problem ? *row.problem : row.copyProblem ? *row.copyProblem : *row.hashProblem);
  const bool damaged = problem.code == Code::PackDamaged;
  if (damaged)
    Note("the pack file \"" + row.source + "\" is damaged: SHA-256 " + files::ToHex(row.digest) +
         ", the pack's is " + files::ToHex(*row.expected));
  Stop(result);
  return problem;
}

// The copies dropped (their temporaries go), the finished temporaries removed, and what the
// rows kept in the store and no record names removed: the route and the entry as they were.
void Copies::Stop(InstallResult& result) {
  workers_.reset();
  for (Row& r : rows_) {
    r.copy.reset();
    r.reader.reset();
    r.hash.reset();
  }
  for (Row& r : rows_)
    if (Checked<> removed = RemoveTemporary(fs_, r); !removed) result.stuck.push_back(std::move(removed).problem());
  if (entryMade_) plan_->store->CleanUp(plan_->previous);
}

Copied Copies::Take() {
  Copied copied{{}, slowSource_};
  for (Row& r : rows_) copied.rows.push_back(std::move(static_cast<CopiedRow&>(r)));
  rows_.clear();
  return copied;
}

Checked<> RemoveTemporary(System fs, CopiedRow& row) {
  if (!row.copied) return {};
  row.copied = false;
  if (files::Status failed = fs.files.Remove(row.temporary)) {
    Problem p = FromError(*failed, Step::Copy, row.temporary);
    p.code = Code::LeftoverTemporary;
    return p;
  }
  // Durably: a temporary that a power loss brought back would read as a run cut short.
  static_cast<void>(fs.files.FlushFile(FolderOf(row.temporary)));
  return {};
}

}  // namespace install
