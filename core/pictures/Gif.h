// Decoding of a GIF picture's first frame into pixels, so showing one needs no imaging library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pic {

// Pixels as 0xAARRGGBB, row by row from the top; a transparent pixel is 0 (alpha 0).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Pictures, and frames, larger than this on a side are refused rather than allocated.
inline constexpr int kMaxGifSide = 4096;

// The first frame of a GIF87a or GIF89a file laid on its logical screen: the screen's pixels the
// frame leaves uncovered, and those of its transparent colour, are transparent. Nothing when the
// bytes are not a whole GIF frame.
std::optional<Image> DecodeGif(std::span<const uint8_t> bytes);

}  // namespace pic
