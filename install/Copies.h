// The rows' work on workers of their own: each looks at what its destination holds (kept in the
// store, or found to be the pack's content already), then copies its pack file to its temporary
// and hashes it. Only this class shares state with the workers.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/files/FileOperations.h"
#include "core/files/Sha256.h"
#include "install/Checked.h"
#include "install/Log.h"
#include "install/Outcome.h"
#include "install/Pack.h"
#include "install/Plan.h"
#include "install/System.h"

namespace install {

struct Progress {
  std::function<void(std::size_t row)> copying;  // the lowest row still copying, as it changes
  std::function<void(std::size_t row)> copied;   // the row's temporary is complete (or it needs none), in row order
  std::function<void(std::uint64_t done, std::uint64_t total)> bytes;  // at each step
  std::function<void()> placing;  // the files go in place now: cancelling is over
};

// A row once every worker has ended: what the apply puts in place.
struct CopiedRow : PlannedRow {
  bool copied = false;                    // a finished temporary of this run is there
  files::Digest digest{};                 // of the bytes copied, or of the content found in place
  std::unique_ptr<files::Copy> copy;      // kept open past its finish: the read-back reads its source again
  std::optional<Content> there;           // what the destination held, when it held a file
  bool inPlace = false;                   // the destination holds the pack's content already
};

// Every row copied, for the apply.
struct Copied {
  std::vector<CopiedRow> rows;
  bool slowSource = false;  // the pack is on a removable, optical or network drive: the placed files are hashed
};

// Removes the row's temporary where this run left a finished one (a placed file has none): the
// problem (leftover-temporary) when it cannot be, which the next run's recovery then removes.
Checked<> RemoveTemporary(System fs, CopiedRow& row);

class Copies {
 public:
  static constexpr unsigned kStepWait = 50;

  Copies(System fs, const Progress& progress, Log* log);
  // Dropped midway, it stops its workers first: they use its rows.
  ~Copies();
  Copies(const Copies&) = delete;
  Copies& operator=(const Copies&) = delete;

  // Asks to stop: the workers stop at their next chunk.
  void Cancel() { cancelRequested_ = true; }
  bool CancelRequested() const { return cancelRequested_; }

  // Every row of the plan on a worker of its own, each told in `result.files` as it is done, in row
  // order; the problem when the route's entry, for the files kept as the copies run, cannot be made.
  Checked<> Start(Plan& plan, InstallResult& result);
  bool Running() const { return workers_ != nullptr; }
  // Waits for the workers at most kStepWait ms, and once they have ended, opens the copies their
  // looks left to do; the lowest failing row's problem, the copies stopped (see Stop), when one failed.
  Checked<> Step(InstallResult& result);
  // The copies dropped (their temporaries go), the finished temporaries removed, and what the
  // rows kept in the store and no record names removed: the route and the entry as they were.
  // What cannot be removed now goes to `result.stuck`.
  void Stop(InstallResult& result);
  // Once every row is copied: the rows, for the apply.
  Copied Take();

 private:
  struct Row;
  void OpenCopies(std::vector<files::Task>& tasks, bool now);
  bool PutThereBefore(const Row& row) const;
  void EndPart(Row& row);
  bool Look(Row& row);
  bool CopyChunk(Row& row);
  bool HashChunk(Row& row);
  void PartDone(Row& row);
  void FailAt(std::size_t row);
  void Report(InstallResult& result);
  Checked<> EndCopies(InstallResult& result);
  void Note(const std::string& text);

  System fs_;
  const Progress& progress_;
  Log* log_;
  Plan* plan_ = nullptr;                     // the run's, from Start on: its store keeps the files the rows replace
  std::vector<Row> rows_;
  std::unique_ptr<files::Workers> workers_;  // the rows' copies under way
  std::size_t reported_ = 0;                 // the rows told as copied, from the first
  std::size_t copying_ = SIZE_MAX;           // the row last told as copying
  bool slowSource_ = false;                  // the pack is on a removable, optical or network drive
  bool entryMade_ = false;                   // the store's folders for the route were made
  bool copiesOpened_ = false;                // the rows have looked: the copies were opened
  // Shared with the workers.
  std::atomic<std::uint64_t> done_{0};                // bytes copied or found in place
  std::atomic<bool> cancelRequested_{false};
  std::atomic<std::size_t> failedRow_{SIZE_MAX};     // the lowest row that failed: the rows after it stop
  std::array<std::atomic<bool>, kPackFiles.size()> rowDone_{};  // its copy and hash finished whole, or none was needed
  std::array<std::atomic<int>, kPackFiles.size()> partsLeft_{};  // of its copy and its hash
};

}  // namespace install
