// The result file: one install's outcome as JSON, every key always present.
#pragma once

#include <optional>
#include <string>

#include "core/flow/Language.h"
#include "install/Outcome.h"

namespace install {

// What the run adds to the engine's outcome.
struct RunFacts {
  int exitCode = 0;
  const char* outcome = nullptr;        // overrides the engine's ("usage" for a bad command line)
  flow::Language language = flow::Language::Spanish;
  std::optional<std::string> route;     // exactly as given; nullopt when none was
  std::optional<std::string> log;       // the log file's path, when there is one
};

// {"exitCode", "outcome", "language", "route", "log", "files": [...], "problems": [...]}
std::string ResultJson(const Result& result, const RunFacts& facts);

struct UndoResult;
// The same keys for uninstall and verify; each file has its "destination",
// "state" and "kept" (where its old content now is, or null).
std::string ResultJson(const UndoResult& result, const RunFacts& facts);

}  // namespace install
