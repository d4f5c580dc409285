// What only this run's own principals may write: the system, the administrators and its user.
#pragma once

#include <windows.h>

#include <string>

#include "core/files/FileServices.h"

namespace win32 {

// SDDL that lets only the system, the administrators and this process's user in, protected from
// what the folder above would pass on, owned as this process's token owns what it makes; with
// `inherited`, passed on to what is made inside.
files::Result<std::wstring> OwnOnlySddl(bool inherited);

// A new folder with those rights; fails (ERROR_ALREADY_EXISTS) where anything has the name, so
// that no folder someone else prepared is ever taken for this run's own.
files::Status MakeOwnFolder(const std::string& path);

// Whether `sid` is one of a run's own principals: the system, the administrators, or `self`
// (this run's user, where the caller counts it; null where it does not).
bool IsOwnPrincipal(PSID sid, PSID self);

// Whether `path` is a folder at its own name (no link, nothing leading elsewhere) whose owner is
// the system, the administrators or this process's user: one that a run of this program made.
bool IsOwnFolder(const std::string& path);

}  // namespace win32
