// A form's controls: their peers made in tab order, placed in pixels, focused and found again.
#include <algorithm>

#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

namespace {

constexpr int kFirstId = 100;  // above IDOK, IDCANCEL and the other dialog ids

// Windows first, in tab order, with frames last: at the bottom of the z-order they
// are drawn under the controls they hold, and the dialog manager never lands on them.
bool MadeBefore(const std::unique_ptr<ControlPeer>& a, const std::unique_ptr<ControlPeer>& b) {
  if (a->HasWindow() != b->HasWindow()) return a->HasWindow();
  if (!a->HasWindow()) return false;
  if (a->HoldsOthers() != b->HoldsOthers()) return b->HoldsOthers();
  int ta = a->Model().Peek().tabIndex, tb = b->Model().Peek().tabIndex;
  if ((ta < 0) != (tb < 0)) return tb < 0;
  return ta < tb;
}

}  // namespace

// ---- creation ----

void FormWindow::CreateControls() {
  // Every peer is there before the first window is made: notifications arrive during creation.
  const auto& all = form_.Controls();
  for (std::size_t i = 0; i < all.size(); ++i)
    peers_.push_back(MakePeer(*this, *all[i], kFirstId + static_cast<int>(i)));
  std::stable_sort(peers_.begin(), peers_.end(), MadeBefore);

  // Controls that the arrow keys move between form one group; every other
  // control is a group of its own, so arrows never wander off a group.
  const ControlPeer* previous = nullptr;
  for (auto& peer : peers_) {
    if (!peer->HasWindow()) continue;
    peer->Create(!(previous && peer->GroupsWith(*previous)));
    previous = peer.get();
  }
  for (auto& peer : peers_) peer->FormCreated();
  FitCaptions();
  if (tk::CommandButton* button = form_.DefaultButton())
    if (ControlPeer* def = ByModel(*button)) SendMessageW(hwnd_, DM_SETDEFID, static_cast<WPARAM>(def->Id()), 0);
}

// ---- layout ----

// A point laid out in a control's container, in pixels of the form's client area:
// a contained control's place is relative to its frame; the window is the form's child.
POINT FormWindow::PixelPoint(const tk::Control& control, tk::Point p) const {
  int x = p.x, y = p.y;
  for (const tk::Frame* f = control.Peek().container; f; f = f->Peek().container) {
    x += f->Peek().rect.left;
    y += f->Peek().rect.top;
  }
  return POINT{TwipsToPixels(x, dpi_), TwipsToPixels(y, dpi_)};
}

RECT FormWindow::PixelRect(const tk::Control& control) const {
  const tk::Rect& r = control.Peek().rect;
  POINT from = PixelPoint(control, {r.left, r.top});
  POINT to = PixelPoint(control, {r.left + r.width, r.top + r.height});
  return RECT{from.x, from.y, to.x, to.y};
}

// ---- focus ----

void FormWindow::FocusFirst() {
  for (auto& peer : peers_) {
    HWND hwnd = peer->Handle();
    if (!hwnd || !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_TABSTOP)) continue;
    if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) continue;
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwnd), TRUE);
    return;
  }
}

// A control that goes away with the focus would leave the keyboard with nowhere to go.
void FormWindow::MoveFocusOffIf(HWND hwnd) {
  if (GetFocus() == hwnd) SendMessageW(hwnd_, WM_NEXTDLGCTL, 0, FALSE);
}

// ---- look-ups ----

ControlPeer* FormWindow::ById(int id) const {
  for (auto& peer : peers_)
    if (peer->Id() == id) return peer.get();
  return nullptr;
}

ControlPeer* FormWindow::ByHwnd(HWND hwnd) const {
  if (!hwnd) return nullptr;
  for (auto& peer : peers_)
    if (peer->Handle() == hwnd) return peer.get();
  return nullptr;
}

ControlPeer* FormWindow::ByModel(const tk::Control& control) const {
  for (auto& peer : peers_)
    if (&peer->Model() == &control) return peer.get();
  return nullptr;
}

HWND FormWindow::HandleOf(const tk::Control& control) const {
  ControlPeer* peer = ByModel(control);
  return peer ? peer->Handle() : nullptr;
}

// ---- the mirror ----

void FormWindow::Mirror(tk::Control& control, tk::Prop prop) {
  if (detached_) return;
  if (ControlPeer* peer = ByModel(control)) peer->Mirror(prop);
}

void FormWindow::Repaint(tk::Control& control) {
  if (detached_) return;
  if (ControlPeer* peer = ByModel(control)) peer->Repaint();
}

void FormWindow::SetTimerRunning(tk::Timer& timer, bool running) {
  if (detached_) return;
  if (ControlPeer* peer = ByModel(timer)) peer->SetRunning(running);
}

}  // namespace win32
