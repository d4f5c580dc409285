// Whether a file that was opened is the plain file at its own name, not something a link leads to.
#pragma once

#include <windows.h>

#include <string>

#include "core/files/FileServices.h"

namespace win32 {

// Whether the open file or folder's final path is its folder's own with its name: a link that the
// system follows without telling (as Wine does) leads elsewhere.
bool IsAtItsName(HANDLE handle, const std::wstring& path);

// Nullopt when `file`, opened from `path` (a full path as the API takes it, with
// FILE_FLAG_OPEN_REPARSE_POINT), is no reparse point, has no other hard link, and
// whose final path is its folder's own with its name: a link that the system follows without
// telling (as Wine does) is caught there. Otherwise files::codes::kLinkRefused.
files::Status CheckUnlinked(HANDLE file, const std::wstring& path);

}  // namespace win32
