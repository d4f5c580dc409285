// The common controls v6 loaded on first use: under Wine their start brings up the desktop, the
// display driver and the theme, which a run that shows no window never needs.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "core/win32/SystemLibrary.h"

namespace win32 {

struct CommonControlsApi {
  HMODULE comctl32 = Load();
  SystemFunction<decltype(&InitCommonControlsEx)> initialize{comctl32, "InitCommonControlsEx"};
  SystemFunction<decltype(&TaskDialogIndirect)> taskDialog{comctl32, "TaskDialogIndirect"};
  SystemFunction<decltype(&SetWindowSubclass)> subclass{comctl32, "SetWindowSubclass"};
  SystemFunction<decltype(&DefSubclassProc)> defaultProc{comctl32, "DefSubclassProc"};

  // The manifest's activation context picks version 6 before any folder is searched, so where the
  // search flag is refused the plain name still finds that copy, as a static import would.
  static HMODULE Load() {
    if (HMODULE module = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
    return GetLastError() == ERROR_INVALID_PARAMETER ? LoadLibraryW(L"comctl32.dll") : nullptr;
  }
};

// Loaded once, by the first window or box of the run.
inline const CommonControlsApi& CommonControls() {
  static const CommonControlsApi api;
  return api;
}

}  // namespace win32
