// Reading a placed file back from the disk itself, past the system cache, to check its digest.
#pragma once

#include <windows.h>

#include <string>

#include "core/files/FileServices.h"
#include "core/files/Sha256.h"

namespace win32 {

// The SHA-256 of the file as the disk holds it: opened with FILE_FLAG_NO_BUFFERING
// and read whole in sector-aligned chunks. The path goes through paths::ApiPath.
files::Result<files::Digest> HashFileUnbuffered(const std::string& utf8Path);

// Whether the file at `utf8Path`, read the same way, holds byte for byte what `source` holds
// from its start to its end (read through that handle, from its start).
files::Status CompareUnbuffered(HANDLE source, const std::string& utf8Path, bool& same);

}  // namespace win32
