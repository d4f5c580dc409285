/* The planting test's proof of power: a program with no hardening loads each named DLL by its bare name. */
#include <windows.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
  int missing = 0;
  for (int i = 1; i < argc; ++i) {
    wchar_t name[MAX_PATH];
    swprintf(name, MAX_PATH, L"%ls.dll", argv[i]);
    HMODULE m = LoadLibraryW(name);
    wchar_t path[MAX_PATH] = L"";
    if (m) GetModuleFileNameW(m, path, MAX_PATH);
    printf("%ls\t%ls\n", argv[i], m ? path : L"(not loaded)");
    if (!m) ++missing;
  }
  return missing;
}
