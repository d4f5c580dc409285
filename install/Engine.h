// The install engine: checks, then copies the pack to hidden temporary files, every row at once
// on workers of its own, then puts all four in place. It knows no screen: a caller follows it
// through the progress callbacks, called on the caller's thread from Step, and renders the outcome.
#pragma once

#include <optional>
#include <string>

#include "core/flow/Language.h"
#include "install/Copies.h"
#include "install/Log.h"
#include "install/Outcome.h"
#include "install/Plan.h"
#include "install/Route.h"  // what makes a path a route, which the engine's callers ask too
#include "install/System.h"

namespace install {

// The driver of the three phases: the checks (install/Checks.h) make the plan, the copies
// (install/Copies.h) carry out its rows, the apply (install/Apply.h) puts them in place.
class Installer {
 public:
  Installer(System fs, std::string route, Progress progress = {},
            Log* log = nullptr, flow::Language language = flow::Language::Spanish);
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // Runs every check; false when the install is refused (the outcome says why).
  bool Begin();
  // Starts the rows' copies, or waits for them at most kStepWait ms, or puts the files in place
  // once all are copied; false once the outcome is known.
  bool Step();
  // Asks to stop: the workers stop at their next chunk, until the files start going in place.
  void Cancel() { copies_.Cancel(); }
  static constexpr unsigned kStepWait = Copies::kStepWait;
  bool Placing() const { return placing_; }
  const InstallResult& Outcome() const { return result_; }

  // Begin, then every step.
  InstallResult Run();

 private:
  bool Advance();
  bool StartCopies();
  bool CopyStep();
  void PlaceAll();
  void KeepLeftovers();
  void Fail(Problem problem);
  void Note(const std::string& text);

  System fs_;
  const std::string route_;
  Progress progress_;
  Log* log_;
  flow::Language language_;
  InstallResult result_;
  std::optional<Plan> plan_;  // the checks' plan, which the copies and then the apply follow
  Copies copies_;             // before the plan goes, its workers stop: they use the plan's store
  bool begun_ = false, finished_ = false, placing_ = false;
};

}  // namespace install
