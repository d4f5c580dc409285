// What Setup.exe does with its command line: the wizard, or an unattended run of the engine.
#pragma once

#include <string>

namespace app {

// Runs the whole process for the raw command line (UTF-8); returns its exit code.
int Run(const std::string& commandLine);

}  // namespace app
