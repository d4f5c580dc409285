// Reading a placed file back from the disk itself, past the system cache, to check its digest.
#pragma once

#include <string>

#include "core/files/FileServices.h"
#include "core/files/Sha256.h"

namespace win32 {

// The SHA-256 of the file as the disk holds it: opened with FILE_FLAG_NO_BUFFERING
// and read whole in sector-aligned chunks. The path goes through paths::ApiPath.
files::Result<files::Digest> HashFileUnbuffered(const std::string& utf8Path);

}  // namespace win32
