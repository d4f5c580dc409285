// Messages a form window posts to itself, to act once a native control has finished its own work.
#pragma once

#include <windows.h>

namespace win32 {

// wParam: the control id. Above WM_APP so no dialog message collides.
inline constexpr UINT kMsgListSettled = WM_APP + 1;  // a drive drop-down closed
inline constexpr UINT kMsgCommitDrive = WM_APP + 2;  // the drive list lost the focus
inline constexpr UINT kMsgOpenRow = WM_APP + 3;      // a folder row was double-clicked

}  // namespace win32
