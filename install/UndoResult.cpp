// An uninstall's or a verify's exit code, and the run under way that both go through.
#include "install/UndoResult.h"

#include "install/Log.h"
#include "install/Store.h"

namespace install {

Undoing::Undoing(System fs, const std::string& route, Log* log) : fs_(fs), log_(log) {
  // Set before anything can stop the run, so that even an early stop returns a result that names
  // its route.
  result_.route = route;
}

void Undoing::Note(const std::string& text) {
  if (log_) log_->Line(text);
}

// Replaces the problems gathered so far but leaves `files`, `language` and the rest as they are.
// The reference is to this run's own result, so it must be copied before the run ends.
UndoResult& Undoing::Stop(UndoOutcome outcome, std::vector<Problem> problems) {
  MarkStorePlaces(fs_, problems);
  for (const Problem& p : problems)
    Note("stopped: " + LogText(p));
  result_.problems = std::move(problems);
  result_.outcome = outcome;
  return result_;
}

// `busy` also picks the mode: Busy means verify, any other value an uninstall. On nullptr the
// result is already filled in, so callers just return it.
std::unique_ptr<files::Lock> Undoing::Hold(const EntryPlace& entry, UndoOutcome busy) {
  Checked<std::unique_ptr<files::Lock>> held = LockRoute(fs_, entry.id, busy == UndoOutcome::Busy, log_);
  if (!held) {
    const UndoOutcome outcome = busy == UndoOutcome::Busy ? UndoOutcome::Failed : OutcomeOf(held.problem());
    Stop(outcome, std::move(held).problem());
    return nullptr;
  }
  std::unique_ptr<files::Lock> lock = std::move(*held);
  // A null lock without a problem means that another run holds the route, which is not an error of
  // locking.
  if (!lock) {
    Problem p = Simple(Code::InUse, result_.route);
    p.inUse.route = true;
    Stop(busy, std::move(p));
  }
  return lock;
}

UndoOutcome Undoing::OutcomeOf(const Problem& p) {
  // StoreDamaged with `keptAt` set gives NotInstalled, exit 7; with `keptAt` empty it gives
  // Failed, exit 4.
  const bool movedAside = (p.code == Code::StoreDamaged || p.code == Code::StoreUntrusted) && !p.store.keptAt.empty();
  return movedAside ? UndoOutcome::NotInstalled : UndoOutcome::Failed;
}

UndoResult& Undoing::StopOn(std::vector<Problem> problems) {
  UndoOutcome outcome = UndoOutcome::Failed;
  // One problem moved aside is enough: two plain failures and one such problem end as
  // NotInstalled.
  for (const Problem& p : problems)
    if (OutcomeOf(p) == UndoOutcome::NotInstalled) outcome = UndoOutcome::NotInstalled;
  return Stop(outcome, std::move(problems));
}

int ExitCode(const UndoResult& r) {
  switch (r.outcome) {
    case UndoOutcome::Uninstalled: return exit_codes::kInstalled;
    case UndoOutcome::Declined: return exit_codes::kCancelledBefore;
    case UndoOutcome::NotInstalled:
    case UndoOutcome::Unreachable: return exit_codes::kRefused;
    case UndoOutcome::Failed:
    case UndoOutcome::Interrupted:
    case UndoOutcome::Busy: return exit_codes::kFailed;
    case UndoOutcome::Verified:
      // Problems count even when every file is intact, as when the record could not be read.
      if (!r.problems.empty()) return exit_codes::kFailed;
      for (const UndoneFile& f : r.files)
        if (f.state != FileState::Intact) return exit_codes::kFailed;
      return r.problems.empty() ? exit_codes::kInstalled : exit_codes::kFailed;  // a damaged stored content
  }
  // Each enumerator returns above, so only a value outside the enum gets here.
  return exit_codes::kFailed;
}

}  // namespace install
