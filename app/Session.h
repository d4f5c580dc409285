// One run of Setup.exe from its command line: decided once, run in its mode, reported once.
#pragma once

#include <string>

#include "app/Decision.h"
#include "app/Host.h"

namespace app {

// What the raw command line (UTF-8) is to do on the host: the decision, the hand-off's included.
Decision Decide(Host& host, const std::string& line);

// Runs the decision on the host; returns its exit code. A hand-off is the caller's to make: where it
// cannot be made, the run given here does the work itself.
int Run(Host& host, const Decision& decision, const std::string& line);

}  // namespace app
