// The drive, folder and file lists' peers: rows with shell icons, and when a choice counts.
#include <algorithm>

#include "core/files/Browsing.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"
#include "core/win32/backend/Messages.h"

namespace win32 {

namespace {

// The messages of the native list a peer is made of.
struct ListMessages {
  UINT reset, add, getCurrent, setCurrent;
};
constexpr ListMessages kComboBox{CB_RESETCONTENT, CB_ADDSTRING, CB_GETCURSEL, CB_SETCURSEL};
constexpr ListMessages kListBox{LB_RESETCONTENT, LB_ADDSTRING, LB_GETCURSEL, LB_SETCURSEL};

// What the three lists share: the model's rows shown, and the row the model's value names.
class ListPeer : public ControlPeer {
 public:
  ListPeer(FormWindow& form, tk::Control& model, int id, const ListMessages& messages)
      : ControlPeer(form, model, id), messages_(messages) {}

  bool TakesFocus() const override { return true; }

  void Mirror(tk::Prop prop) override {
    if (!hwnd_) return;
    switch (prop) {
      case tk::Prop::Drive:
      case tk::Prop::Path: SelectCurrentRow(); break;
      case tk::Prop::Entries: FillList(); break;
      default: ControlPeer::Mirror(prop); break;
    }
  }

  // A row: its icon, stepped in by its depth, and its text, in the system's colours.
  void DrawItem(const DRAWITEMSTRUCT& di) override {
    HDC dc = di.hDC;
    RECT rc = di.rcItem;
    bool selected = (di.itemState & ODS_SELECTED) != 0;
    bool disabled = (di.itemState & ODS_DISABLED) != 0;
    int back = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    FillRect(dc, &rc, GetSysColorBrush(back));
    if (di.itemID < rows_.size()) {
      const tk::ListEntry& row = rows_[di.itemID];
      int x = rc.left + Scale(2, Dpi()) + row.depth * Indent();
      int size = std::min<int>(Scale(16, Dpi()), rc.bottom - rc.top);
      if (HICON image = RowIcon(row, size)) {
        DrawIconEx(dc, x, rc.top + (rc.bottom - rc.top - size) / 2, image, size, size, 0, nullptr, DI_NORMAL);
        x += size + Scale(4, Dpi());
      }
      RECT text{x, rc.top, rc.right - Scale(2, Dpi()), rc.bottom};
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      ScopedSelect font(dc, Fonts().For({}));
      std::wstring label = Widen(row.text);
      DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if ((di.itemState & ODS_FOCUS) && !(di.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dc, &rc);
  }

 protected:
  void Created() override { FillList(); }

  // The row the model's current value names, or -1 for none.
  virtual int ModelRow() const = 0;
  virtual HICON RowIcon(const tk::ListEntry&, int) const { return nullptr; }
  virtual int Indent() const { return 0; }  // pixels a row steps in for each level of depth

  int CurrentRow() const { return static_cast<int>(SendMessageW(hwnd_, messages_.getCurrent, 0, 0)); }
  // The current row's entry, or nullptr where there is none.
  const tk::ListEntry* CurrentEntry() const {
    int row = CurrentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
  }

  void SelectCurrentRow() {
    int row = ModelRow();
    if (CurrentRow() == row) return;
    SendMessageW(hwnd_, messages_.setCurrent, static_cast<WPARAM>(row), 0);
  }

  int RowHeight() const { return std::max(Scale(16, Dpi()), Fonts().LineHeight({})) + Scale(2, Dpi()); }

  std::vector<tk::ListEntry> rows_;  // the rows as the native list shows them

 private:
  void FillList() {
    rows_ = model_.Peek().entries;
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd_, messages_.reset, 0, 0);
    for (const tk::ListEntry& e : rows_) {
      std::wstring text = Widen(e.text);
      SendMessageW(hwnd_, messages_.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SelectCurrentRow();
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }

  const ListMessages& messages_;
};

// ---- drive list: a choice counts when it is committed ----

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

// Arrowing through the closed list only looks; the drive is picked when the
// drop-down closes on it, on Enter, or when the focus leaves the list.
class DriveListPeer : public ListPeer {
 public:
  DriveListPeer(FormWindow& form, tk::Control& model, int id) : ListPeer(form, model, id, kComboBox) {}

  // The design's height is the closed box; the window also holds the drop-down.
  void Layout() override {
    place_ = DesignedPlace();
    SendMessageW(hwnd_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), ClosedHeight());
    SendMessageW(hwnd_, CB_SETITEMHEIGHT, 0, RowHeight());
    MoveTo(place_, place_.bottom - place_.top + 8 * RowHeight() + Scale(2, Dpi()));
  }

  void MeasureItem(MEASUREITEMSTRUCT& mi) override {
    mi.itemHeight = static_cast<UINT>(mi.itemID == static_cast<UINT>(-1) ? ClosedHeight() : RowHeight());
  }

  void OnCommand(int code) override {
    switch (code) {
      case CBN_DROPDOWN:
        ending_ = Ending::None;
        break;
      case CBN_SELENDCANCEL:
        ending_ = Ending::Cancelled;
        break;
      case CBN_CLOSEUP:
        // Read once the combo box has sent all it sends on closing, in whatever order.
        PostMessageW(FormHandle(), kMsgListSettled, static_cast<WPARAM>(id_), 0);
        break;
      case CBN_KILLFOCUS:
        PostMessageW(FormHandle(), kMsgCommitDrive, static_cast<WPARAM>(id_), 0);
        break;
      default:
        break;
    }
  }

  void OnPosted(UINT msg) override {
    if (msg == kMsgListSettled) {
      bool cancelled = ending_ == Ending::Cancelled;
      ending_ = Ending::None;
      if (cancelled) SelectCurrentRow();
      else Commit();
    } else if (msg == kMsgCommitDrive) {
      Commit();
    }
  }

  // Enter on a drive not yet taken takes it; otherwise it presses the default button.
  bool PreTranslate(const MSG& msg) override {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
    const tk::ListEntry* row = CurrentEntry();
    if (!row) return false;
    if (SendMessageW(hwnd_, CB_GETDROPPEDSTATE, 0, 0)) return false;  // the drop-down takes it
    if (tk::EqualsNoCase(row->value, model_.Peek().drive)) return false;
    Commit();
    return true;
  }

 protected:
  Native Describe() override {
    return {L"COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL, 0, {}, true};
  }

  int ModelRow() const override {
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (tk::EqualsNoCase(rows_[i].value, model_.Peek().drive)) return static_cast<int>(i);
    return -1;
  }
  HICON RowIcon(const tk::ListEntry& row, int size) const override {
    return Pictures().Shell(DriveIcon(row.icon), size);
  }

 private:
  // How the open drop-down ended, read once its notifications are all in.
  enum class Ending { None, Cancelled };

  // The closed box keeps the design's height.
  int ClosedHeight() const {
    RECT r = DesignedPlace();
    return std::max(Fonts().LineHeight({}), int(r.bottom - r.top) - Scale(6, Dpi()));
  }


  void Commit() {
    if (Detached()) return;
    const tk::ListEntry* row = CurrentEntry();
    if (!row || tk::EqualsNoCase(row->value, model_.Peek().drive)) return;
    bool queued = Queuing();
    Post({tk::Event::Type::PickDrive, &model_, nullptr, row->value});
    // The model may go back to another drive (one with no medium) or refuse.
    if (!queued && !Detached()) SelectCurrentRow();
  }

  Ending ending_ = Ending::None;
};

// ---- folder list: a folder opens on a double click or Enter ----

class FolderListPeer : public ListPeer {
 public:
  FolderListPeer(FormWindow& form, tk::Control& model, int id) : ListPeer(form, model, id, kListBox) {}

  void Layout() override {
    SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, RowHeight());
    ListPeer::Layout();
  }

  void MeasureItem(MEASUREITEMSTRUCT& mi) override { mi.itemHeight = static_cast<UINT>(RowHeight()); }

  void OnCommand(int code) override {
    if (code == LBN_DBLCLK) PostMessageW(FormHandle(), kMsgOpenRow, static_cast<WPARAM>(id_), 0);
  }
  void OnPosted(UINT msg) override {
    if (msg == kMsgOpenRow) Open();
  }

  // Enter on a folder not yet open opens it; otherwise it presses the default button.
  bool PreTranslate(const MSG& msg) override {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
    const tk::ListEntry* row = CurrentEntry();
    if (!row || tk::EqualsNoCase(row->value, model_.Peek().path)) return false;
    Open();
    return true;
  }

 protected:
  Native Describe() override {
    return {L"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
            WS_EX_CLIENTEDGE, {}, true};
  }

  // The open folder: the last of the chain of open folders.
  int ModelRow() const override {
    int row = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].open) row = static_cast<int>(i);
    return row;
  }
  HICON RowIcon(const tk::ListEntry& row, int size) const override {
    return Pictures().Shell(row.open ? ShellIcon::OpenFolder : ShellIcon::Folder, size);
  }
  // The chain of open folders steps in by depth, like the tree it stands for.
  int Indent() const override { return Scale(8, Dpi()); }

 private:

  void Open() {
    if (Detached()) return;
    const tk::ListEntry* row = CurrentEntry();
    if (!row) return;
    bool queued = Queuing();
    Post({tk::Event::Type::OpenFolder, &model_, nullptr, row->value});
    if (!queued && !Detached()) SelectCurrentRow();
  }
};

// ---- file list: the files of a folder, as the system lists them ----

class FileListPeer : public ListPeer {
 public:
  FileListPeer(FormWindow& form, tk::Control& model, int id) : ListPeer(form, model, id, kListBox) {}

 protected:
  Native Describe() override {
    return {L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, WS_EX_CLIENTEDGE};
  }
  int ModelRow() const override { return -1; }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeDriveListPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<DriveListPeer>(form, model, id);
}

std::unique_ptr<ControlPeer> MakeFolderListPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<FolderListPeer>(form, model, id);
}

std::unique_ptr<ControlPeer> MakeFileListPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<FileListPeer>(form, model, id);
}

}  // namespace win32
