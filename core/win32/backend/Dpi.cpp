// Run-time look-ups of the per-monitor DPI functions, with fallbacks for older Windows.
#include "core/win32/backend/Dpi.h"

#include "core/win32/SystemLibrary.h"

namespace win32 {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using ParametersForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);

// Both in user32, which is loaded already.
struct DpiApi {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  SystemFunction<GetDpiForWindowFn> getDpiForWindow{user32, "GetDpiForWindow"};
  SystemFunction<AdjustForDpiFn> adjustForDpi{user32, "AdjustWindowRectExForDpi"};
  SystemFunction<ParametersForDpiFn> parametersForDpi{user32, "SystemParametersInfoForDpi"};
};

// The static is built on the first call and kept, so the three look-ups run once, however often
// the DPI is asked for.
const DpiApi& Api() {
  static const DpiApi api;
  return api;
}

// Reads the screen's vertical pixels per inch; with no screen DC, or a figure of zero or less, it
// answers 96.
int SystemDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace

int WindowDpi(HWND hwnd) {
  // A null window, a missing export or a DPI of 0 all end at the system's DPI.
  if (hwnd && Api().getDpiForWindow) {
    UINT dpi = Api().getDpiForWindow(hwnd);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
  // The frame grows outward from the client at 0,0, so left and top turn negative: 400 × 300 with
  // borders of 8 and a top of 31 becomes {-8, -31, 408, 308}, hence 416 × 339.
  RECT r{0, 0, clientWidth, clientHeight};
  if (!Api().adjustForDpi || !Api().adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

HMONITOR MonitorBeside(HWND active) {
  if (active && IsWindowVisible(active)) return MonitorFromWindow(active, MONITOR_DEFAULTTONEAREST);
  // Stays at 0,0 if the pointer can't be read.
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  return MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
}

RECT WorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  // GetMonitorInfoW fails unless the size is filled in first.
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoW(monitor, &info)) {
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
  }
  return info.rcWork;
}

LOGFONTW MessageFont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!Api().parametersForDpi ||
      !Api().parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    // Set again in case the failed call wrote to the structure.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  }
  return metrics.lfMessageFont;
}

}  // namespace win32
