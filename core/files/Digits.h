// Numbers as fixed-width text, without the C library's formatted output (which
// would bring all of printf into Setup.exe for a few digits): decimal here, hex
// in Hex.h.
#pragma once

#include <cstdint>
#include <string>

#include "core/files/Hex.h"

namespace files {

// `value` in decimal, zero-padded on the left to at least `width` digits.
inline std::string Padded(std::uint64_t value, int width) {
  std::string out = std::to_string(value);
  if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<std::size_t>(width) - out.size(), '0');
  return out;
}

}  // namespace files
