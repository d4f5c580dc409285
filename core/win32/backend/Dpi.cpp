// Run-time look-ups of the per-monitor DPI functions, with fallbacks for older Windows.
#include "core/win32/backend/Dpi.h"

#include "core/win32/SystemLibrary.h"

namespace win32 {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// user32 is loaded already; shcore is not a KnownDLL on every version.
struct DpiApi {
  GetDpiForWindowFn getDpiForWindow = nullptr;
  AdjustForDpiFn adjustForDpi = nullptr;
  GetDpiForMonitorFn getDpiForMonitor = nullptr;
  DpiApi() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    getDpiForWindow = Lookup<GetDpiForWindowFn>(user32, "GetDpiForWindow");
    adjustForDpi = Lookup<AdjustForDpiFn>(user32, "AdjustWindowRectExForDpi");
    getDpiForMonitor = Lookup<GetDpiForMonitorFn>(LoadSystemLibrary(L"shcore.dll"), "GetDpiForMonitor");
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

int MonitorDpiAt(POINT point) {
  if (Api().getDpiForMonitor) {
    UINT x = 0, y = 0;
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    if (SUCCEEDED(Api().getDpiForMonitor(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && y > 0)
      return static_cast<int>(y);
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
