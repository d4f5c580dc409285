// Turns a failed Win32 or COM call into a files::Error carrying the system's reason.
#pragma once

#include <windows.h>

#include "core/files/FileServices.h"

namespace win32 {

// Reads the message for `code` in the user's language, without a trailing line end.
std::string SystemMessage(DWORD code);
files::Error LastError(const char* api);  // call at once after the failing API
files::Error ErrorFromCode(const char* api, DWORD code);

}  // namespace win32
