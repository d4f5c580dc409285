// The checks of an install: the route held and recovered, the pack's files and SHA256SUMS, the
// store's record, the destinations and the room, all asked before anything is copied.
#pragma once

#include <string>

#include "install/Log.h"
#include "install/Plan.h"
#include "install/System.h"

namespace install {

// Every check of an install into `route`, with the route's lock held from the first: the plan the
// copy and the apply follow, whose problems (every one found) refuse the install.
Plan Check(System fs, const std::string& route, Log* log);

}  // namespace install
