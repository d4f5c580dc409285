// What an install ended in, as typed values that the screens, the log and the result file render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/files/Sha256.h"
#include "install/Problem.h"

namespace install {

// What was done to, or found of, one of the pack's files by uninstall, verify
// or the undoing of an interrupted install.
// LeftAsBefore: it held the pack's content before the install too, so it is left as it is.
// OldContentDamaged: its old content in the store was damaged; the file is left as it is.
enum class FileState { Restored, Removed, LeftChanged, Missing, Intact, Changed, LeftAsBefore, OldContentDamaged };
const char* FileStateName(FileState state);

struct UndoneFile {
  std::string destination;
  FileState state = FileState::Missing;
  std::string keptAt;  // left changed or missing: where its old content now is
};

enum class Outcome { Installed, Refused, Failed, Cancelled };
const char* OutcomeName(Outcome outcome);

struct InstalledFile {
  std::string source, destination;
  std::uint64_t bytes = 0;
  files::Digest sha256{};  // of the bytes copied
  // Changed by another pack since this pack's record: the folder where the
  // content that record kept for it was moved, in the store's "kept" folder.
  std::string keptAt;
  bool keptDamaged = false;  // that content was damaged in the store, and was moved there as such
};

struct InstallResult {
  std::string route;  // exactly as given
  Outcome outcome = Outcome::Refused;
  std::vector<Problem> problems;     // refused: every problem found; failed: the failure
  std::vector<InstalledFile> files;  // the rows copied so far, in order; all four once installed
  bool copyStarted = false;          // cancelled: before the copy began or during it
  // files of this run that could not be removed (the next run removes them): leftover-temporary, and why
  std::vector<Problem> stuck;
  // failed while placing: files that could not be given back, each with where its old content is
  // (in the store; empty where there was none) and why
  struct NotGivenBack {
    Problem why;
    std::string keptAt;
  };
  std::vector<NotGivenBack> leftChanged;
  // old contents that an earlier run, cut short after its commit, had moved
  // aside for the user: this run's recovery finished it
  std::vector<std::string> keptEarlier;
};

// The process exit code that an unattended run (and the wizard closing after it) reports.
namespace exit_codes {
inline constexpr int kInstalled = 0;
inline constexpr int kUsage = 1;
inline constexpr int kCancelledBefore = 2;
inline constexpr int kFailed = 4;
inline constexpr int kCancelledDuring = 5;
inline constexpr int kRefused = 7;
}  // namespace exit_codes

int ExitCode(const InstallResult& result);

}  // namespace install
