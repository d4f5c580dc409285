// Setup.exe: hardens the process, then runs the wizard on the Win32 backend.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "core/win32/backend/Backend.h"
#include "core/win32/files/Win32Files.h"
#include "wizard/Wizard.h"

namespace {

// Before anything else can load a DLL: only System32 is searched, and a drive
// with no medium never raises a system dialog. Windows 7 without its 2011
// loader update lacks SetDefaultDllDirectories, so it is looked up.
void Harden() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll")) {
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  Harden();
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  int code = 0;
  {
    win32::Backend backend;
    win32::Win32Files files;
    tk::Application app(backend, files);
    backend.Attach(app);
    wiz::Wizard w(app);
    wiz::StartRun(w);
    code = backend.RunMessageLoop();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
