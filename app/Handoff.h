// An uninstall started from its entry's copy of Setup.exe, handed to a copy in %TEMP%, so that the
// entry's copy and its folder go before the uninstall ends, with nothing left for a restart.
#pragma once

#include <optional>
#include <string>

namespace app {

// Started from an entry's copy of Setup.exe: runs `line` from a new copy in %TEMP% and gives its
// exit code. Started by that hand-off, as the copy: the whole run (app::Run), then, once the
// entry's copy has ended, its removal; gives the run's exit code. Otherwise nullopt: this run does
// the work itself.
std::optional<int> HandOffUninstall(const std::string& line);

// Removes the copies in %TEMP% that earlier uninstalls left and no process runs.
void RemoveUninstallCopies();

}  // namespace app
