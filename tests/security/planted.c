/* A DLL planted beside Setup.exe under a system DLL's name: it notes each process that loads it. */
#include <windows.h>

/* Appends "<this dll>--<exe name>" as a line to a file in %PLANT_MARKERS%, one file per DLL and program. */
/* Static buffers: DllMain runs under the loader lock, one at a time, and the stack stays small. */
static wchar_t path[1024], module[MAX_PATH], exe[MAX_PATH];
static char line[MAX_PATH * 3];

static void NoteLoad(HINSTANCE self) {
  DWORD n = GetEnvironmentVariableW(L"PLANT_MARKERS", path, 512);
  if (n == 0 || n >= 512) return;
  if (!GetModuleFileNameW(self, module, MAX_PATH) || !GetModuleFileNameW(NULL, exe, MAX_PATH)) return;
  const wchar_t* dllName = module;
  const wchar_t* exeName = exe;
  for (const wchar_t* p = module; *p; ++p)
    if (*p == L'\\' || *p == L'/') dllName = p + 1;
  for (const wchar_t* p = exe; *p; ++p)
    if (*p == L'\\' || *p == L'/') exeName = p + 1;
  wchar_t* out = path + n;
  *out++ = L'\\';
  for (const wchar_t* p = dllName; *p && out < path + 900; ++p) *out++ = *p;
  *out++ = L'-';
  *out++ = L'-';
  for (const wchar_t* p = exeName; *p && out < path + 1020; ++p) *out++ = *p;
  *out = 0;
  HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) return;
  int len = WideCharToMultiByte(CP_UTF8, 0, module, -1, line, sizeof line - 1, NULL, NULL);
  if (len > 0) {
    line[len - 1] = '\n';
    DWORD written;
    WriteFile(f, line, (DWORD)len, &written, NULL);
  }
  CloseHandle(f);
}

BOOL WINAPI PlantedEntry(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) NoteLoad(self);
  return TRUE;
}
