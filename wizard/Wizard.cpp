// The start of a wizard run.
#include "wizard/Wizard.h"

#include "install/Outcome.h"

namespace wiz {

void StartRun(Wizard& w) {
  w.app.SetExitCode(install::exit_codes::kCancelledBefore);
  w.app.Start([&w] { w.FrmInicio.Show(); });
}

}  // namespace wiz
