// Colours, brushes and fonts of the model, resolved for one window at one DPI.
#pragma once

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/toolkit/Types.h"
#include "core/win32/Handles.h"

namespace win32 {

// Whether the user has high contrast on: the one place it is read.
bool HighContrast();
// Tests: HighContrast() answers `on` instead of the system, until given nullopt.
void OverrideHighContrast(std::optional<bool> on);

// The system colour a design names, or the colour it spells out. With high
// contrast on, every control draws in the system's colour for its part
// (`fallbackSysColor`), whatever the design says.
COLORREF ResolveColor(const tk::Color& color, int fallbackSysColor);

// Brushes for the colours a form's controls ask for, made once and kept; the
// same rule as ResolveColor.
class BrushCache {
 public:
  HBRUSH For(const tk::Color& color, int fallbackSysColor);

 private:
  std::vector<std::pair<COLORREF, GdiObject<HBRUSH>>> brushes_;
};

// Fonts by design setting at one DPI; the default is "MS Shell Dlg 2" 8 pt.
class FontCache {
 public:
  explicit FontCache(int dpi = 96) : dpi_(dpi) {}
  HFONT For(const tk::Font& font);
  int LineHeight(const tk::Font& font);  // pixels from one line's top to the next

 private:
  struct Entry {
    tk::Font font;
    GdiObject<HFONT> handle;
    int lineHeight = 0;
  };
  Entry& Find(const tk::Font& font);
  int dpi_;
  std::vector<Entry> fonts_;
};

}  // namespace win32
