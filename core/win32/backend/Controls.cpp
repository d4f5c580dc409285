// Native child controls of a form: creation in tab order, layout in pixels, and the mirror.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

namespace {

constexpr int kFirstId = 100;  // above IDOK, IDCANCEL and the other dialog ids

bool HasWindow(tk::Kind kind) { return kind != tk::Kind::Line && kind != tk::Kind::Timer; }

bool TakesFocus(tk::Kind kind) {
  switch (kind) {
    case tk::Kind::TextBox:
    case tk::Kind::CommandButton:
    case tk::Kind::DriveList:
    case tk::Kind::FolderList:
    case tk::Kind::FileList:
      return true;
    default:
      return false;  // options are tab stops one per group, see UpdateRadioTabStops
  }
}

// Frames go last: at the bottom of the z-order they are drawn under the
// controls they hold, and the dialog manager never lands on them.
bool CreatedBefore(const tk::Control* a, const tk::Control* b) {
  bool fa = a->GetKind() == tk::Kind::Frame, fb = b->GetKind() == tk::Kind::Frame;
  if (fa != fb) return fb;
  int ta = a->Peek().tabIndex, tb = b->Peek().tabIndex;
  if ((ta < 0) != (tb < 0)) return tb < 0;
  return ta < tb;
}

DWORD AlignStyle(tk::Align align, DWORD left, DWORD center, DWORD right) {
  return align == tk::Align::Center ? center : align == tk::Align::Right ? right : left;
}

// A multi-line box keeps its caret and scroll position when tabbed into,
// instead of the dialog manager selecting all and scrolling to the end.
LRESULT CALLBACK KeepSelection(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
  if (msg == WM_GETDLGCODE) result &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
  return result;
}

std::wstring NativeText(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return text;
}

}  // namespace

// ---- creation ----

void FormWindow::CreateControls() {
  const auto& all = form_.Controls();
  controls_.reserve(all.size());  // stable addresses: notifications arrive during creation
  std::vector<tk::Control*> order;
  for (tk::Control* c : all)
    if (HasWindow(c->GetKind())) order.push_back(c);
  std::stable_sort(order.begin(), order.end(), CreatedBefore);
  for (tk::Control* c : all)
    if (!HasWindow(c->GetKind())) order.push_back(c);

  const tk::Control* previous = nullptr;
  for (tk::Control* c : order) {
    auto index = std::find(all.begin(), all.end(), c) - all.begin();
    controls_.push_back(NativeControl{c, nullptr, kFirstId + static_cast<int>(index)});
    if (!HasWindow(c->GetKind())) continue;
    // Options of one container form one group for the arrow keys; every other
    // control is a group of its own, so arrows never wander off a group.
    bool joinsGroup = previous && c->GetKind() == tk::Kind::OptionButton &&
                      previous->GetKind() == tk::Kind::OptionButton &&
                      previous->Peek().container == c->Peek().container;
    CreateNative(controls_.back(), !joinsGroup);
    previous = c;
  }
  UpdateRadioTabStops();
  FitCaptions();
  if (tk::CommandButton* button = form_.DefaultButton())
    if (NativeControl* def = ByModel(*button)) SendMessageW(hwnd_, DM_SETDEFID, static_cast<WPARAM>(def->id), 0);
}

void FormWindow::CreateNative(NativeControl& nc, bool startsGroup) {
  const tk::ControlState& s = nc.model->Peek();
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  if (s.visible) style |= WS_VISIBLE;
  if (!s.enabled) style |= WS_DISABLED;
  if (startsGroup) style |= WS_GROUP;
  if (TakesFocus(nc.model->GetKind())) style |= WS_TABSTOP;
  DWORD ex = 0;
  const wchar_t* cls = L"STATIC";
  std::wstring text;
  const RECT r = PixelRect(*nc.model);
  const bool oneLine = HasOneLineCaption(*nc.model, r);
  // A one-line label laid out with no caption shows what the run fills in: the
  // paths of the destination screen and the folder browser.
  const bool showsData = oneLine && nc.model->GetKind() == tk::Kind::Label && s.caption.empty();
  nc.place = r;
  nc.fitsCaption = oneLine && !showsData;
  switch (nc.model->GetKind()) {
    case tk::Kind::Label: {
      // Data shown in a label (a path) keeps its "&", and ends in an ellipsis
      // rather than lose its end out of sight; a caption of the design widens
      // its window instead (Captions.cpp).
      style |= SS_NOPREFIX | AlignStyle(s.align, SS_LEFT, SS_CENTER, SS_RIGHT);
      if (showsData) style |= SS_PATHELLIPSIS;
      if (s.border) style |= SS_SUNKEN;
      text = Widen(s.caption);
      break;
    }
    case tk::Kind::TextBox:
      cls = L"EDIT";
      ex |= WS_EX_CLIENTEDGE;
      style |= AlignStyle(s.align, ES_LEFT, ES_CENTER, ES_RIGHT);
      style |= s.multiLine ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
      if (s.vScroll) style |= WS_VSCROLL;
      if (s.locked) style |= ES_READONLY;
      break;
    case tk::Kind::CommandButton:
      cls = L"BUTTON";
      style |= s.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      text = Widen(s.caption);
      break;
    case tk::Kind::OptionButton:
      cls = L"BUTTON";
      style |= BS_AUTORADIOBUTTON;
      text = Widen(s.caption);
      break;
    case tk::Kind::Frame:
      cls = L"BUTTON";
      style |= BS_GROUPBOX;
      text = Widen(s.caption);
      break;
    case tk::Kind::PictureBox:
      style |= SS_OWNERDRAW;
      break;
    case tk::Kind::DriveList:
      cls = L"COMBOBOX";
      style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL;
      break;
    case tk::Kind::FolderList:
      cls = L"LISTBOX";
      ex |= WS_EX_CLIENTEDGE;
      style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
      break;
    case tk::Kind::FileList:
      cls = L"LISTBOX";
      ex |= WS_EX_CLIENTEDGE;
      style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
      break;
    case tk::Kind::ProgressBar:
      cls = PROGRESS_CLASSW;
      break;
    case tk::Kind::Line:
    case tk::Kind::Timer:
      return;
  }
  // Made in its place and with its font, before the form is shown: nothing to move or redraw.
  // A list is placed by Layout, once it has its row height.
  const bool list = nc.model->GetKind() == tk::Kind::DriveList || nc.model->GetKind() == tk::Kind::FolderList;
  const RECT at = list ? RECT{} : r;
  nc.hwnd = CreateWindowExW(ex, cls, text.c_str(), style, at.left, at.top, at.right - at.left, at.bottom - at.top,
                            hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nc.id)),
                            GetModuleHandleW(nullptr), nullptr);
  if (!nc.hwnd) return;
  ApplyFont(nc, false);
  if (list) Layout(nc);
  switch (nc.model->GetKind()) {
    case tk::Kind::TextBox:
      // The largest limit there is: a licence of many megabytes fits whole.
      SendMessageW(nc.hwnd, EM_SETLIMITTEXT, 0, 0);
      if (s.multiLine) SetWindowSubclass(nc.hwnd, KeepSelection, 1, 0);
      WriteText(nc, s.text);
      break;
    case tk::Kind::OptionButton:
      SendMessageW(nc.hwnd, BM_SETCHECK, s.value ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case tk::Kind::DriveList:
    case tk::Kind::FolderList:
    case tk::Kind::FileList:
      FillList(nc);
      break;
    case tk::Kind::ProgressBar:
      SetProgress(nc);
      break;
    default:
      break;
  }
}

// ---- layout ----

RECT FormWindow::PixelRect(const tk::Control& control) const {
  const tk::ControlState& s = control.Peek();
  // A contained control's place is relative to its frame; the window is the form's child.
  int x = s.rect.left, y = s.rect.top;
  for (const tk::Frame* f = s.container; f; f = f->Peek().container) {
    x += f->Peek().rect.left;
    y += f->Peek().rect.top;
  }
  RECT r{TwipsToPixels(x, dpi_), TwipsToPixels(y, dpi_), TwipsToPixels(x + s.rect.width, dpi_),
         TwipsToPixels(y + s.rect.height, dpi_)};
  if (control.GetKind() == tk::Kind::PictureBox && s.autoSize) {
    SIZE size = backend_.Pictures().Size(s.picture, dpi_);
    if (size.cx > 0 && size.cy > 0) {
      r.right = r.left + size.cx;
      r.bottom = r.top + size.cy;
    }
  }
  return r;
}

POINT FormWindow::PixelPoint(const tk::Control& line, tk::Point p) const {
  int x = p.x, y = p.y;
  for (const tk::Frame* f = line.Peek().container; f; f = f->Peek().container) {
    x += f->Peek().rect.left;
    y += f->Peek().rect.top;
  }
  return POINT{TwipsToPixels(x, dpi_), TwipsToPixels(y, dpi_)};
}

void FormWindow::Layout(NativeControl& nc) {
  RECT r = PixelRect(*nc.model);
  nc.place = r;
  int height = r.bottom - r.top;
  if (nc.model->GetKind() == tk::Kind::DriveList) {
    // The design's height is the closed box; the window also holds the drop-down.
    SendMessageW(nc.hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 std::max(fonts_.LineHeight({}), height - Scale(6, dpi_)));
    SendMessageW(nc.hwnd, CB_SETITEMHEIGHT, 0, RowHeight());
    height += 8 * RowHeight() + Scale(2, dpi_);
  } else if (nc.model->GetKind() == tk::Kind::FolderList) {
    SendMessageW(nc.hwnd, LB_SETITEMHEIGHT, 0, RowHeight());
  }
  SetWindowPos(nc.hwnd, nullptr, r.left, r.top, r.right - r.left, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::ApplyFont(NativeControl& nc, bool redraw) {
  SendMessageW(nc.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.For(nc.model->Peek().font)), redraw);
}

// ---- the mirror ----

void FormWindow::WriteText(NativeControl& nc, const std::string& utf8) {
  std::wstring text = Widen(utf8);
  // Equal text is left alone, so a caret in the box stays where it is.
  if (NativeText(nc.hwnd) == text) return;
  writing_ = true;
  SetWindowTextW(nc.hwnd, text.c_str());
  writing_ = false;
}

void FormWindow::SetLabelCaption(NativeControl& nc) {
  std::wstring text = Widen(nc.model->Peek().caption);
  if (NativeText(nc.hwnd) == text) return;
  const RECT before = nc.place;
  SetWindowTextW(nc.hwnd, text.c_str());
  if (nc.fitsCaption) FitCaptions();
  if (nc.model->Peek().transparent) {
    // Nothing of its own behind the text: the form paints that part again,
    // where the label was and where it is now.
    RECT r;
    UnionRect(&r, &before, &nc.place);
    RedrawWindow(hwnd_, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

void FormWindow::Mirror(tk::Control& control, tk::Prop prop) {
  if (detached_) return;
  NativeControl* nc = ByModel(control);
  if (!nc) return;
  const tk::ControlState& s = control.Peek();
  if (!nc->hwnd) {
    if (control.GetKind() == tk::Kind::Line) InvalidateLine(control);
    return;
  }
  switch (prop) {
    case tk::Prop::Caption:
      if (control.GetKind() == tk::Kind::Label) {
        SetLabelCaption(*nc);
      } else {
        WriteText(*nc, s.caption);
        if (nc->fitsCaption) FitCaptions();
      }
      break;
    case tk::Prop::Text:
      WriteText(*nc, s.text);
      break;
    case tk::Prop::Visible:
      if (!s.visible) MoveFocusOffIf(nc->hwnd);
      ShowWindow(nc->hwnd, s.visible ? SW_SHOWNA : SW_HIDE);
      FitCaptions();  // a neighbour shown or hidden takes or gives room
      break;
    case tk::Prop::Enabled:
      if (!s.enabled) MoveFocusOffIf(nc->hwnd);
      EnableWindow(nc->hwnd, s.enabled);
      break;
    case tk::Prop::Value:
      SendMessageW(nc->hwnd, BM_SETCHECK, s.value ? BST_CHECKED : BST_UNCHECKED, 0);
      UpdateRadioTabStops();
      break;
    case tk::Prop::Drive:
    case tk::Prop::Path:
      SelectCurrentRow(*nc);
      break;
    case tk::Prop::Entries:
      FillList(*nc);
      break;
    case tk::Prop::Progress:
      SetProgress(*nc);
      break;
    case tk::Prop::Front:
      break;
  }
}

void FormWindow::SetProgress(NativeControl& nc) {
  SendMessageW(nc.hwnd, PBM_SETRANGE32, 0, nc.model->Peek().max);
  SendMessageW(nc.hwnd, PBM_SETPOS, static_cast<WPARAM>(nc.model->Peek().position), 0);
}

void FormWindow::Repaint(tk::Control& control) {
  NativeControl* nc = ByModel(control);
  if (!nc || !nc->hwnd || detached_) return;
  if (control.Peek().transparent) {
    RECT r;
    GetWindowRect(nc->hwnd, &r);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    RedrawWindow(hwnd_, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  } else {
    RedrawWindow(nc->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

void FormWindow::SyncOptions() {
  for (NativeControl& nc : controls_) {
    if (nc.model->GetKind() != tk::Kind::OptionButton || !nc.hwnd) continue;
    WPARAM want = nc.model->Peek().value ? BST_CHECKED : BST_UNCHECKED;
    if (static_cast<WPARAM>(SendMessageW(nc.hwnd, BM_GETCHECK, 0, 0)) != want)
      SendMessageW(nc.hwnd, BM_SETCHECK, want, 0);
  }
  UpdateRadioTabStops();
}

// Tab lands on the chosen option of a group, or on its first when none is chosen.
void FormWindow::UpdateRadioTabStops() {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    NativeControl& first = controls_[i];
    if (first.model->GetKind() != tk::Kind::OptionButton || !first.hwnd) continue;
    if (!(GetWindowLongPtrW(first.hwnd, GWL_STYLE) & WS_GROUP)) continue;
    std::size_t end = i + 1;
    while (end < controls_.size() && controls_[end].hwnd &&
           controls_[end].model->GetKind() == tk::Kind::OptionButton &&
           !(GetWindowLongPtrW(controls_[end].hwnd, GWL_STYLE) & WS_GROUP))
      ++end;
    std::size_t stop = i;
    for (std::size_t k = i; k < end; ++k)
      if (controls_[k].model->Peek().value) {
        stop = k;
        break;
      }
    for (std::size_t k = i; k < end; ++k) {
      LONG_PTR style = GetWindowLongPtrW(controls_[k].hwnd, GWL_STYLE);
      LONG_PTR want = k == stop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP);
      if (want != style) SetWindowLongPtrW(controls_[k].hwnd, GWL_STYLE, want);
    }
  }
}

void FormWindow::FocusFirst() {
  for (NativeControl& nc : controls_) {
    if (!nc.hwnd || !(GetWindowLongPtrW(nc.hwnd, GWL_STYLE) & WS_TABSTOP)) continue;
    if (!IsWindowVisible(nc.hwnd) || !IsWindowEnabled(nc.hwnd)) continue;
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(nc.hwnd), TRUE);
    return;
  }
}

// A control that goes away with the focus would leave the keyboard with nowhere to go.
void FormWindow::MoveFocusOffIf(HWND hwnd) {
  if (GetFocus() == hwnd) SendMessageW(hwnd_, WM_NEXTDLGCTL, 0, FALSE);
}

// ---- look-ups ----

NativeControl* FormWindow::ById(int id) {
  for (NativeControl& nc : controls_)
    if (nc.id == id) return &nc;
  return nullptr;
}

NativeControl* FormWindow::ByHwnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (NativeControl& nc : controls_)
    if (nc.hwnd == hwnd) return &nc;
  return nullptr;
}

NativeControl* FormWindow::ByModel(const tk::Control& control) {
  for (NativeControl& nc : controls_)
    if (nc.model == &control) return &nc;
  return nullptr;
}

const NativeControl* FormWindow::ByModel(const tk::Control& control) const {
  for (const NativeControl& nc : controls_)
    if (nc.model == &control) return &nc;
  return nullptr;
}

HWND FormWindow::HandleOf(const tk::Control& control) const {
  const NativeControl* nc = ByModel(control);
  return nc ? nc->hwnd : nullptr;
}

// ---- colours ----

LRESULT FormWindow::OnCtlColor(HDC dc, HWND child, bool edit) {
  NativeControl* nc = ByHwnd(child);
  UINT msg = edit ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
  if (!nc) return DefDlgProcW(hwnd_, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child));
  const tk::ControlState& s = nc->model->Peek();
  switch (nc->model->GetKind()) {
    case tk::Kind::TextBox:
      // A locked box reads like a page, white, not like a disabled one.
      if (!s.enabled) break;
      SetTextColor(dc, ResolveColor(s.fore, COLOR_WINDOWTEXT));
      SetBkColor(dc, ResolveColor(s.back, COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(brushes_.For(s.back, COLOR_WINDOW));
    case tk::Kind::Label:
    case tk::Kind::OptionButton:
    case tk::Kind::Frame:
    case tk::Kind::PictureBox:
      SetTextColor(dc, ResolveColor(s.fore, COLOR_WINDOWTEXT));
      if (s.transparent) {
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      }
      SetBkColor(dc, ResolveColor(s.back, COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(brushes_.For(s.back, COLOR_BTNFACE));
    default:
      break;
  }
  return DefDlgProcW(hwnd_, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child));
}

}  // namespace win32
