// What makes a path a route at all, asked of it before anything else: install, uninstall and verify alike.
#pragma once

#include <string>

#include "install/Checked.h"
#include "install/System.h"

namespace install {

// Whether the text is a full path that a route may be: "X:\" or "X:/" and the
// rest, "\\server\share" and more, "\\?\X:\..." or "\\?\UNC\server\share...".
bool IsFullPath(const std::string& route);

// What stops a full path from being a route at all: its drive not ready or not there, or a file
// standing at its name (a route that is not there is the caller's to tell).
Checked<> RouteReachable(System fs, const std::string& route);

}  // namespace install
