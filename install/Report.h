// What a run reports, whatever its mode: one report, and the result file rendered from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/flow/Language.h"
#include "install/Outcome.h"
#include "install/UndoResult.h"

namespace install {

// The outcome a run ends with when its command line, its log or its result file stops it first.
inline constexpr char kUsageOutcome[] = "usage";

struct RunReport {
  int exitCode = exit_codes::kUsage;
  const char* outcome = kUsageOutcome;                 // installed, refused, ..., uninstalled, ..., usage
  flow::Language language = flow::Language::Spanish;   // the one the run spoke
  std::optional<std::string> route;                    // as given (or the entry's); nullopt when none was
  std::optional<std::string> log;                      // the log file's path, when there is one
  bool undo = false;                                   // files are uninstall's or verify's
  std::vector<InstalledFile> installed;                // an install's files in place: all four, or none
  std::vector<UndoneFile> undone;                      // what uninstall did or verify found, per file
  std::vector<std::string> keptEarlier;               // old contents a run this one finished set aside
  std::vector<Problem> problems;
};

// An install's, and an uninstall's or a verify's, report; the run adds its language, route and log.
RunReport ReportOf(const InstallResult& result);
RunReport ReportOf(const UndoResult& result);

// {"exitCode", "outcome", "language", "route", "log", "files": [...], "keptEarlier": [...],
// "problems": [...]}, every key
// always there; an install's files have "source", "destination", "bytes", "sha256" and "kept", an
// uninstall's or a verify's "destination", "state" and "kept".
std::string ResultJson(const RunReport& report);

}  // namespace install
