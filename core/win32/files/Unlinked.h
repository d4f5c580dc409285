// Whether a file that was opened is the plain file at its own name, not something a link leads to.
#pragma once

#include <windows.h>

#include <string>

#include "core/files/FileServices.h"

namespace win32 {

// What a check concludes where the system gives no final path, as Wine does past MAX_PATH:
// the log and the result refuse, since a name is all they have; the store and the route trust
// the attributes, which still tell a reparse point.
enum class Untold { Refuse, Trust };

// Whether the handle's final path is `expected` (a full path, \\?\ or not), ignoring case.
bool FinalPathIs(HANDLE handle, const std::wstring& expected, Untold untold);

// Whether the open file or folder's final path is its folder's own with its name: a link that the
// system follows without telling (as Wine does) leads elsewhere.
bool IsAtItsName(HANDLE handle, const std::wstring& path, Untold untold);

// Nullopt when `file`, opened from `path` (a full path as the API takes it, with
// FILE_FLAG_OPEN_REPARSE_POINT), is no reparse point, has no other hard link, and is at its
// name (refused where the system does not tell). Otherwise files::codes::kLinkRefused.
files::Status CheckUnlinked(HANDLE file, const std::wstring& path);

}  // namespace win32
