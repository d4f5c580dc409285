// An uninstall started from its entry's copy of Setup.exe, handed to a copy in a new folder of its
// own, so that the entry's copy and its folder go before the uninstall ends, with nothing left for
// a restart.
#pragma once

#include <optional>
#include <string>

namespace app {

// Started from an entry's copy of Setup.exe: runs `line` from a new copy, in a new folder under
// %TEMP% with a random name that only the system, the administrators and this user may write, and
// gives its exit code. Started by that hand-off, as the copy: the whole run (app::Run), then, once the
// entry's copy has ended, its removal; gives the run's exit code. Otherwise nullopt: this run does
// the work itself.
std::optional<int> HandOffUninstall(const std::string& line);

// Removes the copies that earlier uninstalls left in %TEMP% and no process runs, with their folders:
// only folders of this program's, by their name, not a link, and owned by this run's own.
void RemoveUninstallCopies();

}  // namespace app
