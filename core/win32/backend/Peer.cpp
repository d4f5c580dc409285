// What every control's peer does alike, and the one table that picks a peer by kind.
#include "core/win32/backend/Peer.h"

#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

std::wstring WindowText(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return text;
}

// ---- the table: one row per kind ----

// Each kind's peer is made by the function beside its class.
using PeerMaker = std::unique_ptr<ControlPeer>(FormWindow& form, tk::Control& model, int id);
PeerMaker MakeLabelPeer;          // Statics.cpp
PeerMaker MakePictureBoxPeer;     // Statics.cpp
PeerMaker MakeTextBoxPeer;        // TextBox.cpp
PeerMaker MakeCommandButtonPeer;  // Buttons.cpp
PeerMaker MakeOptionButtonPeer;   // Buttons.cpp
PeerMaker MakeFramePeer;          // Buttons.cpp
PeerMaker MakeLinePeer;           // Windowless.cpp
PeerMaker MakeTimerPeer;          // Windowless.cpp
PeerMaker MakeDriveListPeer;      // Lists.cpp
PeerMaker MakeFolderListPeer;     // Lists.cpp
PeerMaker MakeFileListPeer;       // Lists.cpp
PeerMaker MakeProgressBarPeer;    // Progress.cpp

// A kind with no row here is named by the compiler's warning for an unhandled enumerator.
std::unique_ptr<ControlPeer> MakePeer(FormWindow& form, tk::Control& model, int id) {
  switch (model.GetKind()) {
    case tk::Kind::Label: return MakeLabelPeer(form, model, id);
    case tk::Kind::TextBox: return MakeTextBoxPeer(form, model, id);
    case tk::Kind::CommandButton: return MakeCommandButtonPeer(form, model, id);
    case tk::Kind::OptionButton: return MakeOptionButtonPeer(form, model, id);
    case tk::Kind::Frame: return MakeFramePeer(form, model, id);
    case tk::Kind::PictureBox: return MakePictureBoxPeer(form, model, id);
    case tk::Kind::Line: return MakeLinePeer(form, model, id);
    case tk::Kind::Timer: return MakeTimerPeer(form, model, id);
    case tk::Kind::DriveList: return MakeDriveListPeer(form, model, id);
    case tk::Kind::FolderList: return MakeFolderListPeer(form, model, id);
    case tk::Kind::FileList: return MakeFileListPeer(form, model, id);
    case tk::Kind::ProgressBar: return MakeProgressBarPeer(form, model, id);
  }
  return nullptr;
}

// ---- making and placing ----

void ControlPeer::Create(bool startsGroup) {
  const tk::ControlState& s = model_.Peek();
  place_ = DesignedPlace();
  fitsCaption_ = WidensToCaption();
  Native native = Describe();
  if (!native.cls) return;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | native.style;
  if (s.visible) style |= WS_VISIBLE;
  if (!s.enabled) style |= WS_DISABLED;
  if (startsGroup) style |= WS_GROUP;
  if (TakesFocus()) style |= WS_TABSTOP;
  // Made in its place and with its font, before the form is shown: nothing to move or redraw.
  const RECT at = native.placedByLayout ? RECT{} : place_;
  hwnd_ = CreateWindowExW(native.exStyle, native.cls, native.text.c_str(), style, at.left, at.top,
                          at.right - at.left, at.bottom - at.top, form_.hwnd_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) return;
  ApplyFont(false);
  if (native.placedByLayout) Layout();
  Created();
}

RECT ControlPeer::DesignedPlace() const { return form_.PixelRect(model_); }

void ControlPeer::Layout() {
  place_ = DesignedPlace();
  MoveTo(place_, place_.bottom - place_.top);
}

void ControlPeer::MoveTo(const RECT& r, int height) const {
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ControlPeer::ApplyFont(bool redraw) {
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(Fonts().For(model_.Peek().font)), redraw);
}

// ---- model -> native ----

void ControlPeer::Mirror(tk::Prop prop) {
  if (!hwnd_) return;
  const tk::ControlState& s = model_.Peek();
  switch (prop) {
    case tk::Prop::Caption:
      WriteText(s.caption);
      if (fitsCaption_) FitCaptions();
      break;
    case tk::Prop::Visible:
      if (!s.visible) MoveFocusOff();
      ShowWindow(hwnd_, s.visible ? SW_SHOWNA : SW_HIDE);
      FitCaptions();  // a neighbour shown or hidden takes or gives room
      break;
    case tk::Prop::Enabled:
      if (!s.enabled) MoveFocusOff();
      EnableWindow(hwnd_, s.enabled);
      break;
    default:
      break;
  }
}

void ControlPeer::WriteText(const std::string& utf8) {
  std::wstring text = Widen(utf8);
  if (WindowText(hwnd_) == text) return;
  writing_ = true;
  SetWindowTextW(hwnd_, text.c_str());
  writing_ = false;
}

void ControlPeer::Repaint() {
  if (!hwnd_) return;
  if (model_.Peek().transparent) {
    // Nothing of its own behind the text: the form paints that part again.
    RECT r;
    GetWindowRect(hwnd_, &r);
    MapWindowPoints(nullptr, form_.hwnd_, reinterpret_cast<POINT*>(&r), 2);
    RedrawWindow(form_.hwnd_, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  } else {
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

HBRUSH ControlPeer::SurfaceColors(HDC dc) {
  const tk::ControlState& s = model_.Peek();
  SetTextColor(dc, ResolveColor(s.fore, COLOR_WINDOWTEXT));
  if (s.transparent) {
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  SetBkColor(dc, ResolveColor(s.back, COLOR_BTNFACE));
  return Brushes().For(s.back, COLOR_BTNFACE);
}

// ---- captions ----

// The caption measured as the control draws it: with its own font, at the window's DPI. The form's
// memory context measures as the control's own would, and taking that one for every caption of a
// form costs about a millisecond at start under Wine.
int ControlPeer::CaptionWidth() const {
  std::wstring text = Widen(model_.Peek().caption);
  if (text.empty()) return 0;
  HDC dc = MeasuringDc();
  if (!dc) return 0;
  ScopedSelect font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)));
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | CaptionFormat());
  return r.right - r.left + CaptionChrome();
}

std::optional<RECT> ControlPeer::Footprint() const {
  if (!hwnd_) return std::nullopt;
  return place_;
}

// ---- the form's parts ----

HWND ControlPeer::FormHandle() const { return form_.hwnd_; }
int ControlPeer::Dpi() const { return form_.dpi_; }
FontCache& ControlPeer::Fonts() const { return form_.fonts_; }
BrushCache& ControlPeer::Brushes() const { return form_.brushes_; }
HDC ControlPeer::MeasuringDc() const { return form_.measuring_.Get(); }
PictureSet& ControlPeer::Pictures() const { return form_.backend_.Pictures(); }
POINT ControlPeer::PixelPoint(tk::Point p) const { return form_.PixelPoint(model_, p); }
void ControlPeer::Post(tk::Event event) const { form_.Post(std::move(event)); }
bool ControlPeer::Queuing() const { return form_.backend_.Queuing(); }
bool ControlPeer::Detached() const { return form_.detached_; }
void ControlPeer::FitCaptions() const { form_.FitCaptions(); }
void ControlPeer::MoveFocusOff() const { form_.MoveFocusOffIf(hwnd_); }
const std::vector<std::unique_ptr<ControlPeer>>& ControlPeer::Peers() const { return form_.peers_; }

}  // namespace win32
