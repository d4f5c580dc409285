// Uninstall and verify: the route's files against its install record, and the old files given back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/flow/Language.h"
#include "install/Engine.h"
#include "install/Outcome.h"
#include "install/System.h"

namespace install {

enum class UndoOutcome {
  Uninstalled,   // exit 0
  Declined,      // exit 2
  Failed,        // exit 4: partway; the record keeps the rows left
  NotInstalled,  // exit 7: no record for that route
  Verified,      // exit 0 when every file is intact, 4 otherwise
  Interrupted,   // exit 4: an install was cut short and is not undone yet
  Busy,          // exit 4: verify while another run holds the route
  Unreachable,   // exit 7: verify of a route that is not there, is a file, or whose drive is not ready
};
const char* UndoOutcomeName(UndoOutcome outcome);

struct UndoResult {
  std::string route;
  UndoOutcome outcome = UndoOutcome::NotInstalled;
  std::optional<flow::Language> language;  // the record's, once it is read; nullopt before, or with none
  std::vector<UndoneFile> files;
  std::vector<Problem> problems;
  bool routeGone = false;  // uninstall by entry: the route folder was not found
  std::vector<std::string> keptEarlier;  // as for an install: set aside by a run this one finished
  std::vector<Problem> stuck;  // as for an install: files that could not be removed now
};

int ExitCode(const UndoResult& result);

// Gives the route its old files back, as its record says. `confirm` is asked
// once, in the record's language, before anything changes (nullptr: no one to ask).
UndoResult Uninstall(System fs, const std::string& route, Log* log,
                     const std::function<bool(flow::Language)>& confirm);
// The same for the route of an entry of the list of installed programs, by its
// 16 hex digits; with the route gone, the record and the entry go, and the old
// contents the record kept are moved where the user finds them.
UndoResult UninstallEntry(System fs, const std::string& id, Log* log,
                          const std::function<bool(flow::Language)>& confirm);
// The route that an entry of the list of installed programs names.
// The route that an entry of the list of installed programs names; nullopt when the list has no such entry.
std::optional<std::string> RouteOfEntry(System fs, const std::string& id);

// The route's files against its record, or against the pack beside Setup.exe
// when there is none, and the old contents the record keeps against their names
// (a damaged one is a store-damaged problem). Writes nothing.
UndoResult Verify(System fs, const std::string& route, Log* log);

// The words of a confirmation, and of what uninstall or verify did.
std::string ConfirmText(const std::string& route, flow::Language language);
std::string UndoMessage(const UndoResult& result, flow::Language language);

}  // namespace install
