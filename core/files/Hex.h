// Hex digits read in either case and written in the case each format wants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace files {

enum class HexCase { Lower, Upper };

// The value of one hex digit (narrow or wide) of either case, or -1.
template <class Char>
constexpr int HexValue(Char c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The byte two hex digits spell, or -1 when either is not one.
template <class Char>
constexpr int HexByte(Char high, Char low) {
  const int h = HexValue(high), l = HexValue(low);
  return h < 0 || l < 0 ? -1 : h << 4 | l;
}

// Every character a hex digit (either case); true for empty text.
constexpr bool IsHex(std::string_view text) {
  for (char c : text)
    if (HexValue(c) < 0) return false;
  return true;
}

constexpr char HexDigit(unsigned value, HexCase letters = HexCase::Lower) {
  return (letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 0xF];
}

// The lowest `digits` hex digits of `value`, the most significant first.
inline void AppendHex(std::string& out, std::uint64_t value, int digits, HexCase letters = HexCase::Lower) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += HexDigit(shift < 64 ? static_cast<unsigned>(value >> shift) : 0u, letters);
}

inline std::string Hex(std::uint64_t value, int digits, HexCase letters = HexCase::Lower) {
  std::string out;
  out.reserve(static_cast<std::size_t>(digits));
  AppendHex(out, value, digits, letters);
  return out;
}

}  // namespace files
