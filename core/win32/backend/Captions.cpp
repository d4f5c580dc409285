// One-line captions that never cut: a native control widens to its text, as far as its place allows.
#include <windows.h>

#include <algorithm>

#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

namespace {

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

}  // namespace

void FormWindow::FitCaption(ControlPeer& peer) {
  RECT& r = peer.Place();
  int extra = peer.CaptionWidth() - (r.right - r.left);
  if (extra <= 0) return;
  const tk::Control& c = peer.Model();
  // Within the frame that holds it, or the form's client area.
  const int inset = Scale(kInset, dpi_), gap = Scale(kGap, dpi_);
  RECT bounds{0, 0, TwipsToPixels(form_.Peek().clientWidth, dpi_), 0};
  if (const tk::Frame* frame = c.Peek().container) {
    ControlPeer* holder = ByModel(*frame);
    bounds = holder && holder->Handle() ? holder->Place() : PixelRect(*frame);
  }
  int lo = std::min<int>(r.left, bounds.left + inset), hi = std::max<int>(r.right, bounds.right - inset);
  // And clear of every visible control level with it.
  for (auto& other : peers_) {
    if (other.get() == &peer || !other->Model().Peek().visible) continue;
    std::optional<RECT> footprint = other->Footprint();
    if (!footprint || Holds(other->Model(), c) || Holds(c, other->Model())) continue;
    const RECT& p = *footprint;
    if (p.top >= r.bottom || p.bottom <= r.top) continue;
    if (p.right <= r.left) lo = std::max<int>(lo, std::min<int>(r.left, p.right + gap));
    else if (p.left >= r.right) hi = std::min<int>(hi, std::max<int>(r.right, p.left - gap));
    else if (p.left + p.right > r.left + r.right) hi = r.right;  // overlapping as designed: not any further
    else lo = r.left;
  }
  Grow(r, extra, r.left - lo, hi - r.right, peer.TextAlign());
}

// Every caption is fitted again from the design, so one that shrinks gives its room back.
void FormWindow::FitCaptions() {
  auto fits = [](const ControlPeer& peer) { return peer.Handle() && peer.FitsCaption(); };
  for (auto& peer : peers_)
    if (fits(*peer)) peer->Place() = peer->DesignedPlace();
  // Frames first: what they hold may use the room a frame gained.
  for (bool frames : {true, false})
    for (auto& peer : peers_)
      if (fits(*peer) && peer->HoldsOthers() == frames) FitCaption(*peer);
  for (auto& peer : peers_) {
    if (!fits(*peer)) continue;
    const RECT& place = peer->Place();
    RECT now;
    GetWindowRect(peer->Handle(), &now);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&now), 2);
    if (!EqualRect(&now, &place))
      SetWindowPos(peer->Handle(), nullptr, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace win32
