// The install engine: every check first, then the copy in chunks, then all four files in place.
#include "install/Engine.h"

#include <utility>

#include "install/Apply.h"
#include "install/Checks.h"
#include "install/Store.h"

namespace install {

Installer::Installer(System fs, std::string route, Progress progress, Log* log,
                     flow::Language language)
    : fs_(fs), route_(std::move(route)), progress_(std::move(progress)), log_(log), language_(language),
      copies_(fs, progress_, log) {
  result_.route = route_;
}

void Installer::Note(const std::string& text) {
  if (log_) log_->Line(text);
}

InstallResult Installer::Run() {
  if (Begin())
    while (Step()) {
    }
  return result_;
}

bool Installer::Begin() {
  begun_ = true;
  Note("route: \"" + route_ + "\"");
  plan_.emplace(Check(fs_, route_, log_));
  result_.keptEarlier = std::move(plan_->keptEarlier);
  result_.problems = std::move(plan_->problems);
  if (!result_.problems.empty()) {
    MarkStorePlaces(fs_, result_.problems);
    result_.outcome = Outcome::Refused;
    finished_ = true;
    KeepLeftovers();
    for (const Problem& p : result_.problems)
      Note("check failed: " + LogText(p));
    return false;
  }
  Note("checks passed");
  return true;
}

bool Installer::Step() {
  if (Advance()) return true;
  KeepLeftovers();
  return false;
}

// What the store could not remove so far reaches the outcome beside this run's own leftovers.
void Installer::KeepLeftovers() {
  if (plan_ && plan_->store)
    for (Problem& p : plan_->store->TakeLeftovers()) result_.stuck.push_back(std::move(p));
}

bool Installer::Advance() {
  if (!begun_ && !Begin()) return false;
  if (finished_) return false;
  if (copies_.CancelRequested() && !placing_) {
    copies_.Stop(result_);
    result_.outcome = Outcome::Cancelled;
    finished_ = true;
    Note(result_.copyStarted ? "cancelled during the copy: the route is as it was"
                             : "cancelled before the copy");
    return false;
  }
  if (!result_.copyStarted) return StartCopies();
  if (copies_.Running()) return CopyStep();
  PlaceAll();
  return false;
}

bool Installer::StartCopies() {
  result_.copyStarted = true;
  if (Checked<> started = copies_.Start(*plan_, result_); !started) {
    Fail(std::move(started).problem());
    return false;
  }
  return true;
}

// While the rows copy, and once every one is copied: the next step puts them in place.
bool Installer::CopyStep() {
  Checked<> copying = copies_.Step(result_);
  if (copying) return true;
  const bool damaged = copying.problem().code == Code::PackDamaged;
  Fail(std::move(copying).problem());
  if (damaged) result_.outcome = Outcome::Refused;
  return false;
}

void Installer::PlaceAll() {
  placing_ = true;
  if (Checked<> placed = Apply(fs_, *plan_, copies_.Take(), progress_, language_, log_, result_); !placed)
    return Fail(std::move(placed).problem());
  result_.outcome = Outcome::Installed;
  finished_ = true;
  Note("installed");
}

void Installer::Fail(Problem problem) {
  Note(std::string("failed to ") + StepName(problem.step) + ": " + LogText(problem));
  result_.problems.push_back(std::move(problem));
  MarkStorePlaces(fs_, result_.problems);
  result_.outcome = Outcome::Failed;
  finished_ = true;
}

}  // namespace install
