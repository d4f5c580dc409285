// Names no one can guess in advance, from the system's random source (CNG).
#pragma once

#include <cstddef>
#include <string>

#include "core/files/FileServices.h"

namespace win32 {

// `bytes` random bytes from BCryptGenRandom, as lower-case hex digits.
files::Result<std::string> RandomHex(std::size_t bytes);

}  // namespace win32
