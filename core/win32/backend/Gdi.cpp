// Resolution of model colours and fonts into GDI objects, cached per window.
#include "core/win32/backend/Gdi.h"

#include <cwchar>

#include "core/win32/Strings.h"

namespace win32 {

namespace {

std::optional<bool> highContrastOverride;

int SysColorIndex(tk::SysColor c, int fallback) {
  switch (c) {
    case tk::SysColor::WindowText: return COLOR_WINDOWTEXT;
    case tk::SysColor::ActiveBorder: return COLOR_ACTIVEBORDER;
    case tk::SysColor::ButtonFace: return COLOR_BTNFACE;
    case tk::SysColor::Window: return COLOR_WINDOW;
    case tk::SysColor::None: break;
  }
  return fallback;
}

// The system colour that `color` stands for, or nothing where the design spells out its own.
std::optional<int> SystemColor(const tk::Color& color, int fallbackSysColor) {
  if (!color.set || HighContrast()) return fallbackSysColor;
  if (color.sys != tk::SysColor::None) return SysColorIndex(color.sys, fallbackSysColor);
  return std::nullopt;
}

}  // namespace

bool HighContrast() {
  if (highContrastOverride) return *highContrastOverride;
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof hc;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

void OverrideHighContrast(std::optional<bool> on) { highContrastOverride = on; }

COLORREF ResolveColor(const tk::Color& color, int fallbackSysColor) {
  if (auto sys = SystemColor(color, fallbackSysColor)) return GetSysColor(*sys);
  return RGB(color.r, color.g, color.b);
}

HBRUSH BrushCache::For(const tk::Color& color, int fallbackSysColor) {
  // System colours come from the system's own brushes, which follow a theme change.
  if (auto sys = SystemColor(color, fallbackSysColor)) return GetSysColorBrush(*sys);
  COLORREF rgb = RGB(color.r, color.g, color.b);
  for (auto& [c, brush] : brushes_)
    if (c == rgb) return brush.Get();
  brushes_.emplace_back(rgb, GdiObject<HBRUSH>(CreateSolidBrush(rgb)));
  return brushes_.back().second.Get();
}

FontCache::Entry& FontCache::Find(const tk::Font& font) {
  for (Entry& e : fonts_)
    if (e.font == font) return e;
  LOGFONTW lf{};
  int points = font.points > 0 ? font.points : 8;
  lf.lfHeight = -MulDiv(points, dpi_, 72);
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  // The system substitutes a face it lacks by the nearest it has.
  std::wstring face = font.face.empty() ? std::wstring(L"MS Shell Dlg 2") : Widen(font.face);
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  Entry e{font, GdiObject<HFONT>(CreateFontIndirectW(&lf)), 0};
  if (HDC dc = GetDC(nullptr)) {
    TEXTMETRICW tm{};
    {
      ScopedSelect select(dc, e.handle.Get());
      GetTextMetricsW(dc, &tm);
    }
    ReleaseDC(nullptr, dc);
    e.lineHeight = tm.tmHeight + tm.tmExternalLeading;
  }
  if (e.lineHeight <= 0) e.lineHeight = MulDiv(points, dpi_, 72) * 4 / 3;
  fonts_.push_back(std::move(e));
  return fonts_.back();
}

HFONT FontCache::For(const tk::Font& font) { return Find(font).handle.Get(); }

int FontCache::LineHeight(const tk::Font& font) { return Find(font).lineHeight; }

}  // namespace win32
