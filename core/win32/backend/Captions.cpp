// One-line captions that never cut: a native control widens to its text, as far as its place allows.
#include <windows.h>

#include <algorithm>
#include <string>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

namespace {

// What a control draws beside its text, in pixels at 96 DPI: a push button's edges,
// margins and focus rectangle; an option's round box, its gap and focus rectangle;
// a frame's indent on either side of its caption.
constexpr int kButtonChrome = 12;
constexpr int kOptionChrome = 20;
constexpr int kFrameChrome = 18;
// Kept clear between a widened control and its container's edge or another control.
constexpr int kInset = 4;
constexpr int kGap = 2;

// A frame and the controls it holds, however deep, never stand in each other's way.
bool Holds(const tk::Control& frame, const tk::Control& c) {
  for (const tk::Frame* f = c.Peek().container; f; f = f->Peek().container)
    if (f == &frame) return true;
  return false;
}

// The side the text starts from grows first; a centred text grows about its centre.
void Grow(RECT& r, int extra, int roomLeft, int roomRight, tk::Align align) {
  int left = 0, right = 0;
  switch (align) {
    case tk::Align::Left:
      right = std::min(extra, roomRight);
      left = std::min(extra - right, roomLeft);
      break;
    case tk::Align::Right:
      left = std::min(extra, roomLeft);
      right = std::min(extra - left, roomRight);
      break;
    case tk::Align::Center:
      left = std::min(extra / 2, roomLeft);
      right = std::min(extra - left, roomRight);
      left = std::min(extra - right, roomLeft);
      break;
  }
  r.left -= left;
  r.right += right;
}

tk::Align TextAlign(const tk::Control& c) {
  switch (c.GetKind()) {
    case tk::Kind::Label: return c.Peek().align;
    case tk::Kind::CommandButton: return tk::Align::Center;
    default: return tk::Align::Left;
  }
}

}  // namespace

bool FormWindow::HasOneLineCaption(const tk::Control& control, const RECT& r) {
  switch (control.GetKind()) {
    case tk::Kind::Label:
      return !control.Peek().multiLine && r.bottom - r.top < 2 * fonts_.LineHeight(control.Peek().font);
    case tk::Kind::CommandButton:
    case tk::Kind::OptionButton:
    case tk::Kind::Frame:
      return true;
    default:
      return false;
  }
}

// The caption measured as the control draws it: with its own font, at the window's DPI.
int FormWindow::CaptionWidth(const NativeControl& nc) const {
  std::wstring text = Widen(nc.model->Peek().caption);
  if (text.empty()) return 0;
  WindowDc dc(nc.hwnd);
  if (!dc.Get()) return 0;
  ScopedSelect font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(nc.hwnd, WM_GETFONT, 0, 0)));
  // Labels show "&" as it is; the others underline the letter after it.
  UINT flags = DT_CALCRECT | DT_SINGLELINE | (nc.model->GetKind() == tk::Kind::Label ? DT_NOPREFIX : 0);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r, flags);
  int width = r.right - r.left;
  switch (nc.model->GetKind()) {
    case tk::Kind::Label: {
      RECT window, client;  // a bordered label's edge is outside its client area
      GetWindowRect(nc.hwnd, &window);
      GetClientRect(nc.hwnd, &client);
      return width + (window.right - window.left) - client.right;
    }
    case tk::Kind::CommandButton: return width + Scale(kButtonChrome, dpi_);
    case tk::Kind::OptionButton: return width + Scale(kOptionChrome, dpi_);
    case tk::Kind::Frame: return width + Scale(kFrameChrome, dpi_);
    default: return width;
  }
}

RECT FormWindow::PlaceOf(const NativeControl& nc) const {
  if (nc.model->GetKind() != tk::Kind::Line) return nc.place;
  const tk::ControlState& s = nc.model->Peek();
  POINT a = PixelPoint(*nc.model, s.from), b = PixelPoint(*nc.model, s.to);
  int width = std::max(1, Scale(1, dpi_));  // as PaintLines draws it
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + width, std::max(a.y, b.y) + width};
}

void FormWindow::FitCaption(NativeControl& nc) {
  RECT& r = nc.place;
  int extra = CaptionWidth(nc) - (r.right - r.left);
  if (extra <= 0) return;
  // Within the frame that holds it, or the form's client area.
  const int inset = Scale(kInset, dpi_), gap = Scale(kGap, dpi_);
  RECT bounds{0, 0, TwipsToPixels(form_.Peek().clientWidth, dpi_), 0};
  if (const tk::Frame* frame = nc.model->Peek().container) {
    const NativeControl* holder = ByModel(*frame);
    bounds = holder && holder->hwnd ? holder->place : PixelRect(*frame);
  }
  int lo = std::min<int>(r.left, bounds.left + inset), hi = std::max<int>(r.right, bounds.right - inset);
  // And clear of every visible control level with it.
  for (const NativeControl& o : controls_) {
    if (&o == &nc || (!o.hwnd && o.model->GetKind() != tk::Kind::Line) || !o.model->Peek().visible) continue;
    if (Holds(*o.model, *nc.model) || Holds(*nc.model, *o.model)) continue;
    RECT p = PlaceOf(o);
    if (p.top >= r.bottom || p.bottom <= r.top) continue;
    if (p.right <= r.left) lo = std::max<int>(lo, std::min<int>(r.left, p.right + gap));
    else if (p.left >= r.right) hi = std::min<int>(hi, std::max<int>(r.right, p.left - gap));
    else if (p.left + p.right > r.left + r.right) hi = r.right;  // overlapping as designed: not any further
    else lo = r.left;
  }
  Grow(r, extra, r.left - lo, hi - r.right, TextAlign(*nc.model));
}

// Every caption is fitted again from the design, so one that shrinks gives its room back.
void FormWindow::FitCaptions() {
  for (NativeControl& nc : controls_)
    if (nc.hwnd && nc.fitsCaption) nc.place = PixelRect(*nc.model);
  // Frames first: what they hold may use the room a frame gained.
  for (bool frames : {true, false})
    for (NativeControl& nc : controls_)
      if (nc.hwnd && nc.fitsCaption && (nc.model->GetKind() == tk::Kind::Frame) == frames) FitCaption(nc);
  for (NativeControl& nc : controls_) {
    if (!nc.hwnd || !nc.fitsCaption) continue;
    RECT now;
    GetWindowRect(nc.hwnd, &now);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&now), 2);
    if (!EqualRect(&now, &nc.place))
      SetWindowPos(nc.hwnd, nullptr, nc.place.left, nc.place.top, nc.place.right - nc.place.left,
                   nc.place.bottom - nc.place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace win32
