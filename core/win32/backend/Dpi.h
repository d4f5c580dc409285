// Twips to pixels at a window's real DPI, the DPI functions that newer Windows adds, and monitors.
#pragma once

#include <windows.h>

namespace win32 {

inline constexpr int kBaseDpi = 96;

// pixels = twips × dpi / 1440, rounded to the nearest.
inline int TwipsToPixels(int twips, int dpi) { return MulDiv(twips, dpi, 1440); }

// A length laid out for 96 DPI (an icon, a border), at `dpi`.
inline int Scale(int pixelsAt96, int dpi) { return MulDiv(pixelsAt96, dpi, kBaseDpi); }

// The DPI the window is drawn at: per monitor where Windows knows it (10 1607+),
// the system's DPI before that.
int WindowDpi(HWND hwnd);
// The window size for a client size, with the frame metrics of `dpi`.
SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);
// Where a new window goes: beside the window the user works in, else under the pointer.
HMONITOR MonitorBeside(HWND active);
// The monitor's work area (the primary one's for nullptr): the screen less the task bar.
RECT WorkArea(HMONITOR monitor);
// The font message boxes use, at `dpi` where Windows can say (10 1607+), else at the system's.
LOGFONTW MessageFont(int dpi);

}  // namespace win32
