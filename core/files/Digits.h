// Numbers as fixed-width text, without the C library's formatted output (which
// would bring all of printf into Setup.exe for a few digits).
#pragma once

#include <cstdint>
#include <string>

namespace files {

// `value` in decimal, zero-padded on the left to at least `width` digits.
inline std::string Padded(std::uint64_t value, int width) {
  std::string out = std::to_string(value);
  if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<std::size_t>(width) - out.size(), '0');
  return out;
}

// The lowest `digits` hex digits of `value`, lower case.
inline std::string Hex(std::uint64_t value, int digits) {
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 15];
  return out;
}

}  // namespace files
