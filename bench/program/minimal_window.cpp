// The yardstick for Setup.exe's benchmarks: the least a Win32 program does to show one window.
//
// Options, any together: "--timer MS" adds a poll timer that finds nothing to do; "--button" fills
// the window with one push button (what a themed control costs under the cursor). Built as
// staged_window (STAGED_STARTUP), it also takes the steps Setup.exe takes before its first window
// shows, one at a time, so start-up can be told apart: "--common" (InitCommonControlsEx),
// "--controls" (eight child controls), "--font" (a face the system must substitute), "--gif"
// (the banner picture decoded by Setup.exe's own reader).
// "staged_window --common --button" is the yardstick start-up is held to: a themed wizard's floor,
// the common controls version 6 loaded and one themed button shown.
#include <windows.h>

#ifdef STAGED_STARTUP
#include <commctrl.h>

#include "core/pictures/Gif.h"
#endif

#include <cwchar>
#include <string>

namespace {

LRESULT CALLBACK WindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// The value after an option, or null when the option is absent.
const wchar_t* Option(const std::wstring& args, const wchar_t* name) {
  size_t at = (L" " + args + L" ").find(std::wstring(L" ") + name + L" ");
  return at == std::wstring::npos ? nullptr : args.c_str() + at + std::wcslen(name);
}

#ifdef STAGED_STARTUP
void StartCommonControls() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

void AddControls(HWND h, HINSTANCE instance) {
  for (int i = 0; i < 4; ++i) {
    CreateWindowExW(0, L"BUTTON", L"Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10 + 40 * i, 120, 30,
                    h, nullptr, instance, nullptr);
    CreateWindowExW(0, L"STATIC", L"Label", WS_CHILD | WS_VISIBLE, 200, 10 + 40 * i, 120, 30, h, nullptr,
                    instance, nullptr);
  }
}

void LoadSubstitutedFont() {
  LOGFONTW lf{};
  lf.lfHeight = -24;
  lf.lfItalic = TRUE;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(lf.lfFaceName, L"Monotype Corsiva");
  HFONT font = CreateFontIndirectW(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
}

void DecodeGif(HINSTANCE instance) {
  HRSRC info = FindResourceW(instance, L"HOUSE_GIF", MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!info) return;
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(instance, info)));
  volatile bool decoded = pic::DecodeGif({bytes, SizeofResource(instance, info)}).has_value();
  (void)decoded;
}
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
  const std::wstring args = commandLine;
#ifdef STAGED_STARTUP
  if (Option(args, L"--common")) StartCommonControls();
#endif
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"MinimalWindow";
  if (!RegisterClassW(&wc)) return 1;
  HWND h = CreateWindowExW(0, wc.lpszClassName, L"Minimal window", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                           CW_USEDEFAULT, CW_USEDEFAULT, 480, 420, nullptr, nullptr, instance, nullptr);
  if (!h) return 1;
  if (const wchar_t* ms = Option(args, L"--timer")) SetTimer(h, 1, static_cast<UINT>(_wtoi(ms)), nullptr);
  if (Option(args, L"--button")) {
    RECT r;
    GetClientRect(h, &r);
    CreateWindowExW(0, L"BUTTON", L"Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, r.right, r.bottom, h,
                    nullptr, instance, nullptr);
  }
#ifdef STAGED_STARTUP
  if (Option(args, L"--controls")) AddControls(h, instance);
  if (Option(args, L"--font")) LoadSubstitutedFont();
  if (Option(args, L"--gif")) DecodeGif(instance);
#endif
  ShowWindow(h, show);
  UpdateWindow(h);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
