// An install's exit code, from its outcome.
#include "install/Outcome.h"

namespace install {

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

}  // namespace install
