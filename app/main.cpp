// Setup.exe: hardens the process, then runs the wizard on the Win32 backend.
// COM is entered only when the folder browser first asks whether a drive is ready.
#include <windows.h>
#include <commctrl.h>

#include "core/win32/Hardening.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/files/Win32Files.h"
#include "wizard/Wizard.h"

#include <cstdlib>
#include <exception>

// The handler std::terminate calls unless told otherwise. The library's own one prints the exception's
// demangled type to a console that a window program has not got; this one only ends the process, and
// keeps that handler and its demangler out of Setup.exe.
void __gnu_cxx::__verbose_terminate_handler() { std::abort(); }

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  win32::HardenProcess();  // before anything else can load a DLL
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  win32::Backend backend;
  win32::Win32Files files;
  tk::Application app(backend, files);
  backend.Attach(app);
  wiz::Wizard w(app);
  wiz::StartRun(w);
  return backend.RunMessageLoop();
}
