// One run of Setup.exe from its command line: decided once, run in its mode, reported once.
#pragma once

#include <string>

#include "app/Host.h"

namespace app {

// Runs the whole process for the raw command line (UTF-8) on the host; returns its exit code.
int Run(Host& host, const std::string& line);

}  // namespace app
