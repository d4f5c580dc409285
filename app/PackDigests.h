// The pack's digests a build of Setup.exe carries: the build writes them from the pack it was given.
#pragma once

#include "install/System.h"

namespace app {

// The digests of the pack this Setup.exe was built for, or nullptr in the build the tests use.
const install::PackDigests* BuiltInDigests();

}  // namespace app
