// Run-time look-ups of the per-monitor DPI functions, with fallbacks for older Windows.
#include "core/win32/backend/Dpi.h"

#include "core/win32/SystemLibrary.h"

namespace win32 {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// Both in user32, which is loaded already.
struct DpiApi {
  GetDpiForWindowFn getDpiForWindow = nullptr;
  AdjustForDpiFn adjustForDpi = nullptr;
  DpiApi() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    getDpiForWindow = Lookup<GetDpiForWindowFn>(user32, "GetDpiForWindow");
    adjustForDpi = Lookup<AdjustForDpiFn>(user32, "AdjustWindowRectExForDpi");
  }
};

const DpiApi& Api() {
  static const DpiApi api;
  return api;
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace

int WindowDpi(HWND hwnd) {
  if (hwnd && Api().getDpiForWindow) {
    UINT dpi = Api().getDpiForWindow(hwnd);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
  RECT r{0, 0, clientWidth, clientHeight};
  if (!Api().adjustForDpi || !Api().adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace win32
