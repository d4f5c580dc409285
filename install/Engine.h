// The install engine: checks, then copies the pack to hidden temporary files, every row at once
// on workers of its own, then puts all four in place. It knows no screen: a caller follows it
// through the progress callbacks, called on the caller's thread from Step, and renders the outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "core/files/Sha256.h"
#include "core/flow/Language.h"
#include "install/Log.h"
#include "install/Outcome.h"
#include "install/Record.h"
#include "install/Store.h"
#include "install/System.h"

namespace install {

struct Progress {
  std::function<void(std::size_t row)> copying;  // the lowest row still copying, as it changes
  std::function<void(std::size_t row)> copied;   // the row's temporary is complete (or it needs none), in row order
  std::function<void(std::uint64_t done, std::uint64_t total)> bytes;  // at each step
  std::function<void()> placing;  // the files go in place now: cancelling is over
};

// Whether the text is a full path that a route may be: "X:\" or "X:/" and the
// rest, "\\server\share" and more, "\\?\X:\..." or "\\?\UNC\server\share...".
bool IsFullPath(const std::string& route);

// What stops a full path from being a route at all: its drive not ready or not there, or a file
// standing at its name; nullopt otherwise (a route that is not there is the caller's to tell).
std::optional<Problem> RouteProblem(System fs, const std::string& route);

class Installer {
 public:
  Installer(System fs, std::string route, Progress progress = {},
            Log* log = nullptr, flow::Language language = flow::Language::Spanish);
  ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // Runs every check; false when the install is refused (the outcome says why).
  bool Begin();
  // Starts the rows' copies, or waits for them at most kStepWait ms, or puts the files in place
  // once all are copied; false once the outcome is known.
  bool Step();
  // Asks to stop: the workers stop at their next chunk, until the files start going in place.
  void Cancel() { cancelRequested_ = true; }
  static constexpr unsigned kStepWait = 50;
  bool Placing() const { return placing_; }
  const InstallResult& Outcome() const { return result_; }

  // Begin, then every step.
  InstallResult Run();

 private:
  struct Row;
  void Check();
  bool HoldRoute(files::Error& noPlace);
  void ListRows();
  std::uint64_t CheckSources();
  void CheckDestination(const std::string& destination);
  void CheckPlaces();
  bool Advance();
  void KeepLeftovers();
  bool StartCopies();
  bool CopyStep();
  void OpenCopies(std::vector<files::Task>& tasks, bool now);
  bool PutThereBefore(const Row& row) const;
  void EndPart(Row& row);
  bool Look(Row& row);
  bool CopyChunk(Row& row);
  bool HashChunk(Row& row);
  void PartDone(Row& row);
  void FailAt(std::size_t row);
  void Report();
  void EndCopies();
  void Stop();
  void PlaceAll();
  std::optional<Problem> ReadBack(const Row& row);
  void Fail(Problem problem);
  void Note(const std::string& text);
  void RemoveTemporaries(bool inPlace = false);
  void ReadSums();
  void ReadStore(std::uint64_t needed);
  void FindHeldAlready();
  std::uint64_t ToWrite(bool sources) const;
  void Plan(Journal& journal, Record& record);
  void Undo(const Journal& journal, Problem problem, std::size_t begun = SIZE_MAX,
            const std::vector<std::size_t>& misread = {});

  System fs_;
  const std::string route_;
  Progress progress_;
  Log* log_;
  InstallResult result_;
  std::unique_ptr<files::Lock> lock_;
  std::vector<Row> rows_;
  std::unique_ptr<files::Workers> workers_;  // the rows' copies under way
  std::size_t reported_ = 0;                 // the rows told as copied, from the first
  std::size_t copying_ = SIZE_MAX;           // the row last told as copying
  bool slowSource_ = false;                  // the pack is on a removable, optical or network drive
  bool entryMade_ = false;                   // the store's folders for the route were made
  bool heldLooked_ = false;                  // the checks looked for rows holding the pack's content
  bool copiesOpened_ = false;             // the rows have looked: the copies were opened
  std::optional<Transaction> store_;   // the route's entry in the record store
  std::optional<Record> previous_;     // the record of an earlier install into the route
  std::string finalPath_;              // the route's final path, as the system spells it
  bool entryWritten_ = false;          // the uninstaller and the programs-list entry were written
  flow::Language language_;
  std::uint64_t total_ = 0;
  // Shared with the workers.
  std::atomic<std::uint64_t> done_{0};                // bytes copied or found in place
  std::atomic<bool> cancelRequested_{false};
  std::atomic<std::size_t> failedRow_{SIZE_MAX};     // the lowest row that failed: the rows after it stop
  std::array<std::atomic<bool>, kPackFiles.size()> rowDone_{};  // its copy and hash finished whole, or none was needed
  std::array<std::atomic<int>, kPackFiles.size()> partsLeft_{};  // of its copy and its hash
  bool begun_ = false, finished_ = false, placing_ = false;
};

}  // namespace install
