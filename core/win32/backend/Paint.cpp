// What a form draws itself: picture boxes and lines.
#include <algorithm>

#include "core/win32/backend/Backend.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

void FormWindow::DrawPicture(const DRAWITEMSTRUCT& di) {
  NativeControl* nc = ById(static_cast<int>(di.CtlID));
  if (!nc) return;
  const tk::ControlState& s = nc->model->Peek();
  FillRect(di.hDC, &di.rcItem, brushes_.For(s.back, COLOR_BTNFACE));
  backend_.Pictures().Draw(di.hDC, di.rcItem, s.picture, dpi_);
}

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

}  // namespace

void FormWindow::PaintLines(HDC dc) {
  int width = std::max(1, Scale(1, dpi_));
  for (const NativeControl& nc : controls_) {
    if (nc.model->GetKind() != tk::Kind::Line || !nc.model->Peek().visible) continue;
    const tk::ControlState& s = nc.model->Peek();
    POINT a = PixelPoint(*nc.model, s.from), b = PixelPoint(*nc.model, s.to);
    // The toolkit's default line is dark grey, one pixel at 96 DPI.
    COLORREF color = ResolveColor(s.fore, COLOR_3DDKSHADOW);
    RECT r;
    if (StraightRect(a, b, width, &r)) {
      GdiObject<HBRUSH> brush(CreateSolidBrush(color));
      FillRect(dc, &r, brush.Get());
    } else {
      GdiObject<HPEN> pen(CreatePen(PS_SOLID, width, color));
      ScopedSelect select(dc, pen.Get());
      MoveToEx(dc, a.x, a.y, nullptr);
      LineTo(dc, b.x, b.y);
    }
  }
}

void FormWindow::InvalidateLine(const tk::Control& line) {
  const tk::ControlState& s = line.Peek();
  POINT a = PixelPoint(line, s.from), b = PixelPoint(line, s.to);
  int pad = Scale(2, dpi_);
  RECT r{std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad, std::max(a.x, b.x) + pad,
         std::max(a.y, b.y) + pad};
  InvalidateRect(hwnd_, &r, TRUE);
}

}  // namespace win32
