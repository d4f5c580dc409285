// What an uninstall or a verify ends in, and the run under way that builds it: its log, its result, and how it stops.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/flow/Language.h"
#include "install/Outcome.h"
#include "install/System.h"

namespace install {

class Log;
struct EntryPlace;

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

// The words of what uninstall or verify did.
std::string UndoMessage(const UndoResult& result, flow::Language language);

// One uninstall or verify under way: its log, its result, and how it stops.
class Undoing {
 public:
  Undoing(System fs, const std::string& route, Log* log);
  void Note(const std::string& text);
  // Stops with these problems.
  UndoResult& Stop(UndoOutcome outcome, std::vector<Problem> problems);
  UndoResult& Stop(UndoOutcome outcome, Problem problem) { return Stop(outcome, std::vector<Problem>{std::move(problem)}); }
  // The route held against every other run for as long as the lock lives; nullptr
  // (the outcome says why) while another holds it. A verify (`busy`) makes no store to lock in.
  std::unique_ptr<files::Lock> Hold(const EntryPlace& entry, UndoOutcome busy);
  // An unreadable record or journal, or an untrusted store place, moved aside stops the run as a
  // refusal.
  static UndoOutcome OutcomeOf(const Problem& p);
  // Stops with these problems, as a refusal where one is: the outcome is taken before they are moved.
  UndoResult& StopOn(std::vector<Problem> problems);

  System fs_;
  Log* log_;
  UndoResult result_;
};

}  // namespace install
