// The peers of controls with no window of their own: lines, which the form paints, and timers.
#include <algorithm>

#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

namespace {

// A line of the design as a rectangle of pixels, when it runs straight across or down.
bool StraightRect(POINT a, POINT b, int width, RECT* out) {
  if (a.y == b.y) {
    *out = RECT{std::min(a.x, b.x), a.y, std::max(a.x, b.x) + 1, a.y + width};
    return true;
  }
  if (a.x == b.x) {
    *out = RECT{a.x, std::min(a.y, b.y), a.x + width, std::max(a.y, b.y) + 1};
    return true;
  }
  return false;
}

class LinePeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

  bool HasWindow() const override { return false; }

  // Whatever changed, the form paints the line again.
  void Mirror(tk::Prop) override {
    const tk::ControlState& s = model_.Peek();
    POINT a = PixelPoint(s.from), b = PixelPoint(s.to);
    int pad = Scale(2, Dpi());
    RECT r{std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad, std::max(a.x, b.x) + pad, std::max(a.y, b.y) + pad};
    InvalidateRect(FormHandle(), &r, TRUE);
  }

  void PaintOnForm(HDC dc) override {
    const tk::ControlState& s = model_.Peek();
    if (!s.visible) return;
    POINT a = PixelPoint(s.from), b = PixelPoint(s.to);
    // The toolkit's default line is dark grey, one pixel at 96 DPI.
    COLORREF color = ResolveColor(s.fore, COLOR_3DDKSHADOW);
    RECT r;
    if (StraightRect(a, b, Width(), &r)) {
      GdiObject<HBRUSH> brush(CreateSolidBrush(color));
      FillRect(dc, &r, brush.Get());
    } else {
      GdiObject<HPEN> pen(CreatePen(PS_SOLID, Width(), color));
      ScopedSelect select(dc, pen.Get());
      MoveToEx(dc, a.x, a.y, nullptr);
      LineTo(dc, b.x, b.y);
    }
  }

  std::optional<RECT> Footprint() const override {
    const tk::ControlState& s = model_.Peek();
    POINT a = PixelPoint(s.from), b = PixelPoint(s.to);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + Width(),
                std::max(a.y, b.y) + Width()};
  }

 protected:
  Native Describe() override { return {}; }

 private:
  int Width() const { return std::max(1, Scale(1, Dpi())); }
};

// Ticks by the form's window timer of the timer's id.
class TimerPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

  bool HasWindow() const override { return false; }

  void SetRunning(bool running) override {
    if (running) {
      UINT interval = static_cast<UINT>(model_.Peek().interval);
      ::SetTimer(FormHandle(), static_cast<UINT_PTR>(id_), std::max<UINT>(interval, USER_TIMER_MINIMUM), nullptr);
    } else {
      KillTimer(FormHandle(), static_cast<UINT_PTR>(id_));
    }
  }
  void OnTimer() override { Post({tk::Event::Type::Tick, &model_}); }

 protected:
  Native Describe() override { return {}; }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeLinePeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<LinePeer>(form, model, id);
}

std::unique_ptr<ControlPeer> MakeTimerPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<TimerPeer>(form, model, id);
}

}  // namespace win32
