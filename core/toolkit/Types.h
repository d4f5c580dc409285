// Plain value types of the screen toolkit model: places in twips, colours, fonts.
#pragma once

#include <cstdint>
#include <string>

namespace tk {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Point {
  int x = 0, y = 0;
};

// System colours the designs name; the backend resolves them at draw time.
enum class SysColor { None, WindowText, ActiveBorder, ButtonFace, Window };

struct Color {
  bool set = false;  // false: the control's default colour
  std::uint8_t r = 0, g = 0, b = 0;
  SysColor sys = SysColor::None;

  static constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color{true, r, g, b, SysColor::None};
  }
  static constexpr Color System(SysColor c) { return Color{true, 0, 0, 0, c}; }
  bool operator==(const Color&) const = default;
};

inline constexpr Color kWhite = Color::Rgb(255, 255, 255);
inline constexpr Color kRed = Color::Rgb(255, 0, 0);
inline constexpr Color kLightGrey = Color::Rgb(192, 192, 192);

struct Font {
  std::string face;  // empty: the toolkit's default font
  int points = 0;    // 0: the default size
  bool italic = false;
  bool bold = false;
  bool operator==(const Font&) const = default;
};

enum class Align { Left, Center, Right };

enum class FormBorder { FixedSingle, FixedDialog };

}  // namespace tk
