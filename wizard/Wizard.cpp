// The walk through the wizard's order, and the start of a run.
#include "wizard/Wizard.h"

#include <algorithm>

#include "install/Outcome.h"

namespace wiz {

namespace {

// The row of `screen`, or the end of the order for a screen outside it.
std::vector<Stop>::const_iterator RowOf(const std::vector<Stop>& order, const tk::Form& screen) {
  return std::find_if(order.begin(), order.end(), [&](const Stop& s) { return s.screen == &screen; });
}

}  // namespace

void Wizard::Next(tk::Form& from) {
  const auto row = RowOf(order, from);
  if (row == order.end()) return;
  if (row + 1 == order.end()) {  // the end of the walk
    from.Unload();
    for (const Stop& kept : order)
      if (kept.onward == Onward::Hide) kept.screen->Unload();
    return;
  }
  row[1].screen->Show();
  if (row->onward == Onward::Hide) from.Hide();
  else from.Unload();
}

void Wizard::Back(tk::Form& from) {
  const auto row = RowOf(order, from);
  if (row == order.begin() || row == order.end()) return;
  tk::Form& before = *row[-1].screen;
  if (row[-1].onward == Onward::Hide) {
    from.Unload();
    before.Show();
  } else {
    before.Show();
    from.Unload();
  }
}

void StartRun(Wizard& w) {
  w.app.SetExitCode(install::exit_codes::kCancelledBefore);
  w.app.Start([&w] { w.order.front().screen->Show(); });
}

}  // namespace wiz
