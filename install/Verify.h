// Verify: the route's files against its install record, and the old contents it keeps against their names.
#pragma once

#include <string>

#include "install/System.h"
#include "install/UndoResult.h"

namespace install {

// The route's files against its record, or against the pack beside Setup.exe
// when there is none, and the old contents the record keeps against their names
// (a damaged one is a store-damaged problem). Writes nothing.
UndoResult Verify(System fs, const std::string& route, Log* log);

}  // namespace install
