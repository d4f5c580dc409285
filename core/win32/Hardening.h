// The process hardening that Setup.exe does before anything else can load a DLL.
#pragma once

#include <windows.h>

#include "core/win32/SystemLibrary.h"

namespace win32 {

// Only System32 is searched for DLLs, and a drive with no medium never raises a
// system dialog. Windows 7 without its 2011 loader update lacks
// SetDefaultDllDirectories, so it is looked up.
inline void HardenProcess() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  auto setDefault =
      Lookup<SetDefaultDllDirectoriesFn>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace win32
