// An uninstall started from its entry's copy of Setup.exe, handed to a copy in a new folder of its
// own, so that the entry's copy and its folder go before the uninstall ends, with nothing left for
// a restart.
#pragma once

#include <optional>
#include <string>

#include "core/win32/files/Process.h"

namespace app {

// Whether this process runs from an entry's own copy of Setup.exe.
bool FromEntryCopy();

// From an entry's copy: runs `line`'s arguments from a new copy, in a new folder under %TEMP% with a
// random name that only the system, the administrators and this user may write, and gives its exit
// code; nullopt where the copy cannot be made or started: this run then does the work itself.
std::optional<int> HandOffUninstall(const std::string& line);

// As that copy, once its run has ended with `code`: hands the code to the entry's copy that started
// it (`starter`, taken from what it handed this process), which then ends with it, and then removes
// that copy and its folder.
void EndHandOff(win32::Starter& starter, int code);

// Removes the copies that earlier uninstalls left in %TEMP% and no process runs, with their folders:
// only folders of this program's, by their name, not a link, and owned by this run's own.
void RemoveUninstallCopies();

}  // namespace app
