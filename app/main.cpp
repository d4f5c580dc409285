// Setup.exe: hardens the process, then lets the command line pick the wizard or an unattended run.
// COM is entered only when a drive's readiness is first asked.
#include <windows.h>

#include "app/Run.h"
#include "core/win32/Hardening.h"
#include "core/win32/Strings.h"

#include <cstdlib>
#include <exception>

// The handler std::terminate calls unless told otherwise. The library's own one prints the exception's
// demangled type to a console that a window program has not got; this one only ends the process, and
// keeps that handler and its demangler out of Setup.exe.
void __gnu_cxx::__verbose_terminate_handler() { std::abort(); }

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  win32::HardenProcess();  // before anything else can load a DLL
  return app::Run(win32::Narrow(GetCommandLineW()));
}
