// Setup.exe: hardens the process, then lets the command line pick the wizard or an unattended run.
// COM is entered only when a drive's readiness is first asked.
#include <windows.h>

#include "app/Run.h"
#include "core/win32/Hardening.h"
#include "core/win32/Strings.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  win32::HardenProcess();  // before anything else can load a DLL
  return app::Run(win32::Narrow(GetCommandLineW()));
}
