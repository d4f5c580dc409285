// The install engine: checks, then copies the pack to hidden temporary files a
// chunk at a time, then puts all four in place. It knows no screen: a caller
// follows it through the progress callbacks and renders the outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/files/Sha256.h"
#include "core/flow/Language.h"
#include "install/Outcome.h"
#include "install/Record.h"
#include "install/Store.h"
#include "install/System.h"

namespace install {

struct Progress {
  std::function<void(std::size_t row)> copying;  // the row's copy is about to start
  std::function<void(std::size_t row)> copied;   // the row's temporary file is complete
  std::function<void(std::uint64_t done, std::uint64_t total)> bytes;  // after each chunk
  std::function<void()> placing;  // the files go in place now: cancelling is over
};

// Where the engine tells what it does, a line at a time (the run's log).
class Log {
 public:
  virtual ~Log() = default;
  virtual void Line(const std::string& text) = 0;
};

// Whether the text is a full path that a route may be: "X:\" or "X:/" and the
// rest, "\\server\share" and more, "\\?\X:\..." or "\\?\UNC\server\share...".
bool IsFullPath(const std::string& route);

class Installer {
 public:
  Installer(System fs, std::string route, Progress progress = {},
            Log* log = nullptr, flow::Language language = flow::Language::Spanish);
  ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // Runs every check; false when the install is refused (the outcome says why).
  bool Begin();
  // Copies one chunk, or puts the files in place once all are copied; false
  // once the outcome is known.
  bool Step();
  // Asks to stop: honoured at the next step, until the files start going in place.
  void Cancel() { cancelRequested_ = true; }
  bool Placing() const { return placing_; }
  const InstallResult& Outcome() const { return result_; }

  // Begin, then every step.
  InstallResult Run();

 private:
  struct Row;
  void Check();
  void CheckDestination(const std::string& destination);
  bool Advance();
  bool CopyStep();
  void KeepLeftovers();
  void PlaceAll();
  void Fail(Problem problem);
  void Note(const std::string& text);
  void RemoveTemporaries();
  void ReadSums();
  void ReadStore(std::uint64_t needed);
  bool Plan(Journal& journal, Record& record);
  void Undo(const Journal& journal, Problem problem, std::size_t begun = SIZE_MAX);

  System fs_;
  const std::string route_;
  Progress progress_;
  Log* log_;
  InstallResult result_;
  std::unique_ptr<files::Lock> lock_;
  std::vector<Row> rows_;
  std::size_t current_ = 0;           // the row being copied
  std::unique_ptr<files::Copy> copy_;  // its copy under way
  std::optional<files::Sha256> hash_;  // of the bytes that copy reads
  std::optional<Transaction> store_;   // the route's entry in the record store
  std::optional<Record> previous_;     // the record of an earlier install into the route
  std::string finalPath_;              // the route's final path, as the system spells it
  bool entryWritten_ = false;          // the uninstaller and the programs-list entry were written
  flow::Language language_;
  std::uint64_t total_ = 0, done_ = 0;
  bool begun_ = false, finished_ = false, placing_ = false, cancelRequested_ = false;
};

}  // namespace install
