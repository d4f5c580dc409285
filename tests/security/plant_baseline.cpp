// What Wine's own DLLs pull in for a hardened program: Setup.exe's imports, hardening and manifest, one
// window with one of each standard control the wizard uses, drawn in the theme (uxtheme's own loads show).
#include <windows.h>

#include "core/win32/Hardening.h"

extern "C" void* const* SameImports(void);

namespace {

LRESULT CALLBACK WindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) DestroyWindow(h);
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

// Kept reachable so that section garbage collection leaves every import in place.
void* const* volatile g_imports;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  win32::HardenProcess();  // the same hardening as Setup.exe
  g_imports = SameImports();
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"HardenedBaseline";
  if (!RegisterClassW(&wc)) return 1;
  HWND h = CreateWindowExW(0, wc.lpszClassName, L"Hardened baseline", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 240, 300, nullptr, nullptr, instance, nullptr);
  if (!h) return 1;
  struct Child {
    const wchar_t* cls;
    const wchar_t* text;
    DWORD style;
  };
  const Child children[] = {
      {L"BUTTON", L"Push", BS_PUSHBUTTON},      {L"BUTTON", L"Option", BS_AUTORADIOBUTTON},
      {L"BUTTON", L"Frame", BS_GROUPBOX},       {L"STATIC", L"Label", SS_LEFT},
      {L"EDIT", L"Text", ES_AUTOHSCROLL},       {L"COMBOBOX", L"", CBS_DROPDOWNLIST},
      {L"LISTBOX", L"", LBS_NOTIFY | WS_VSCROLL},
  };
  int y = 4;
  for (const Child& c : children) {
    CreateWindowExW(0, c.cls, c.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | c.style, 4, y, 200, 28, h,
                    nullptr, instance, nullptr);
    y += 32;
  }
  ShowWindow(h, show);
  UpdateWindow(h);
  SetTimer(h, 1, 2000, nullptr);  // long enough for Wine's lazy loads after the first paint
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
