// The drive, folder and file lists: rows with shell icons, and when a choice counts.
#include <algorithm>

#include "core/files/FileServices.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"
#include "core/win32/backend/Messages.h"

namespace win32 {

namespace {

ShellIcon DriveIcon(int kind) {
  switch (static_cast<files::DriveKind>(kind)) {
    case files::DriveKind::Removable: return ShellIcon::RemovableDrive;
    case files::DriveKind::Network: return ShellIcon::NetworkDrive;
    case files::DriveKind::CdRom: return ShellIcon::CdDrive;
    case files::DriveKind::Ram: return ShellIcon::RamDrive;
    case files::DriveKind::Fixed:
    case files::DriveKind::Unknown: break;
  }
  return ShellIcon::FixedDrive;
}

bool IsCombo(const NativeControl& nc) { return nc.model->GetKind() == tk::Kind::DriveList; }

int CurrentRow(const NativeControl& nc) {
  return static_cast<int>(SendMessageW(nc.hwnd, IsCombo(nc) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}

// The row the model's current value names: the drive, or the open folder
// (the last of the chain of open folders).
int ModelRow(const NativeControl& nc) {
  const tk::ControlState& s = nc.model->Peek();
  int row = -1;
  for (std::size_t i = 0; i < nc.rows.size(); ++i) {
    const tk::ListEntry& e = nc.rows[i];
    if (IsCombo(nc) ? tk::EqualsNoCase(e.value, s.drive)
                    : nc.model->GetKind() == tk::Kind::FolderList && e.open)
      row = static_cast<int>(i);
    if (row >= 0 && IsCombo(nc)) break;
  }
  return row;
}

}  // namespace

int FormWindow::RowHeight() {
  return std::max(Scale(16, dpi_), fonts_.LineHeight({})) + Scale(2, dpi_);
}

void FormWindow::FillList(NativeControl& nc) {
  nc.rows = nc.model->Peek().entries;
  bool combo = IsCombo(nc);
  SendMessageW(nc.hwnd, WM_SETREDRAW, FALSE, 0);
  SendMessageW(nc.hwnd, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  for (const tk::ListEntry& e : nc.rows) {
    std::wstring text = Widen(e.text);
    SendMessageW(nc.hwnd, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SelectCurrentRow(nc);
  SendMessageW(nc.hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(nc.hwnd, nullptr, TRUE);
}

void FormWindow::SelectCurrentRow(NativeControl& nc) {
  if (nc.model->GetKind() == tk::Kind::FileList) return;
  int row = ModelRow(nc);
  if (CurrentRow(nc) == row) return;
  SendMessageW(nc.hwnd, IsCombo(nc) ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void FormWindow::MeasureItem(MEASUREITEMSTRUCT& mi) {
  NativeControl* nc = ById(static_cast<int>(mi.CtlID));
  if (nc && IsCombo(*nc) && mi.itemID == static_cast<UINT>(-1)) {
    // The closed box keeps the design's height.
    RECT r = PixelRect(*nc->model);
    mi.itemHeight = static_cast<UINT>(std::max(fonts_.LineHeight({}), int(r.bottom - r.top) - Scale(6, dpi_)));
    return;
  }
  mi.itemHeight = static_cast<UINT>(RowHeight());
}

void FormWindow::DrawListItem(const DRAWITEMSTRUCT& di) {
  NativeControl* nc = ById(static_cast<int>(di.CtlID));
  if (!nc) return;
  HDC dc = di.hDC;
  RECT rc = di.rcItem;
  bool selected = (di.itemState & ODS_SELECTED) != 0;
  bool disabled = (di.itemState & ODS_DISABLED) != 0;
  int back = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  FillRect(dc, &rc, GetSysColorBrush(back));
  if (di.itemID < nc->rows.size()) {
    const tk::ListEntry& row = nc->rows[di.itemID];
    int x = rc.left + Scale(2, dpi_);
    // The chain of open folders steps in by depth, like the tree it stands for.
    if (nc->model->GetKind() == tk::Kind::FolderList) x += row.depth * Scale(8, dpi_);
    int icon = std::min<int>(Scale(16, dpi_), rc.bottom - rc.top);
    HICON image = nullptr;
    if (IsCombo(*nc)) image = backend_.Pictures().Shell(DriveIcon(row.icon), icon);
    else if (nc->model->GetKind() == tk::Kind::FolderList)
      image = backend_.Pictures().Shell(row.open ? ShellIcon::OpenFolder : ShellIcon::Folder, icon);
    if (image) {
      DrawIconEx(dc, x, rc.top + (rc.bottom - rc.top - icon) / 2, image, icon, icon, 0, nullptr, DI_NORMAL);
      x += icon + Scale(4, dpi_);
    }
    RECT text{x, rc.top, rc.right - Scale(2, dpi_), rc.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    ScopedSelect font(dc, fonts_.For({}));
    std::wstring label = Widen(row.text);
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if ((di.itemState & ODS_FOCUS) && !(di.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dc, &rc);
}

// ---- drive list: a choice counts when it is committed ----

// Arrowing through the closed list only looks; the drive is picked when the
// drop-down closes on it, on Enter, or when the focus leaves the list.
void FormWindow::OnDriveNotify(NativeControl& nc, int code) {
  switch (code) {
    case CBN_DROPDOWN:
      nc.ending = NativeControl::Ending::None;
      break;
    case CBN_SELENDCANCEL:
      nc.ending = NativeControl::Ending::Cancelled;
      break;
    case CBN_CLOSEUP:
      // Read once the combo box has sent all it sends on closing, in whatever order.
      PostMessageW(hwnd_, kMsgListSettled, static_cast<WPARAM>(nc.id), 0);
      break;
    case CBN_KILLFOCUS:
      PostMessageW(hwnd_, kMsgCommitDrive, static_cast<WPARAM>(nc.id), 0);
      break;
    default:
      break;
  }
}

void FormWindow::CommitDrive(NativeControl& nc) {
  if (detached_) return;
  int row = CurrentRow(nc);
  if (row < 0 || static_cast<std::size_t>(row) >= nc.rows.size()) return;
  std::string value = nc.rows[static_cast<std::size_t>(row)].value;
  if (tk::EqualsNoCase(value, nc.model->Peek().drive)) return;
  bool queued = backend_.Queuing();
  Post({tk::Event::Type::PickDrive, nc.model, nullptr, value});
  // The model may go back to another drive (one with no medium) or refuse.
  if (!queued && !detached_) SelectCurrentRow(nc);
}

// ---- folder list ----

void FormWindow::OnFolderNotify(NativeControl& nc, int code) {
  if (code == LBN_DBLCLK) PostMessageW(hwnd_, kMsgOpenRow, static_cast<WPARAM>(nc.id), 0);
}

void FormWindow::OpenSelectedFolder(NativeControl& nc) {
  if (detached_) return;
  int row = CurrentRow(nc);
  if (row < 0 || static_cast<std::size_t>(row) >= nc.rows.size()) return;
  bool queued = backend_.Queuing();
  Post({tk::Event::Type::OpenFolder, nc.model, nullptr, nc.rows[static_cast<std::size_t>(row)].value});
  if (!queued && !detached_) SelectCurrentRow(nc);
}

bool FormWindow::PreTranslate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
  NativeControl* nc = ByHwnd(msg.hwnd);
  if (!nc) return false;
  int row = CurrentRow(*nc);
  if (row < 0 || static_cast<std::size_t>(row) >= nc->rows.size()) return false;
  const std::string& value = nc->rows[static_cast<std::size_t>(row)].value;
  // Enter on a row not yet taken takes it; otherwise it presses the default button.
  if (nc->model->GetKind() == tk::Kind::FolderList) {
    if (tk::EqualsNoCase(value, nc->model->Peek().path)) return false;
    OpenSelectedFolder(*nc);
    return true;
  }
  if (IsCombo(*nc)) {
    if (SendMessageW(nc->hwnd, CB_GETDROPPEDSTATE, 0, 0)) return false;  // the drop-down takes it
    if (tk::EqualsNoCase(value, nc->model->Peek().drive)) return false;
    CommitDrive(*nc);
    return true;
  }
  return false;
}

}  // namespace win32
