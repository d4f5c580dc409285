// The build of Setup.exe for tests that install other contents: no digests built in.
#include "app/PackDigests.h"

namespace app {

const install::PackDigests* BuiltInDigests() { return nullptr; }

}  // namespace app
