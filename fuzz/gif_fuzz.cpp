// Fuzzes the GIF reader: any bytes give either nothing or a whole picture of the size it states,
// each pixel opaque or wholly transparent (and then 0).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/pictures/Gif.h"

namespace {

[[noreturn]] void Fail(const char* what, std::size_t size) {
  std::fprintf(stderr, "gif_fuzz: %s (input of %zu bytes)\n", what, size);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto image = pic::DecodeGif({data, size});
  if (!image) return 0;
  if (image->width <= 0 || image->height <= 0 || image->width > pic::kMaxGifSide ||
      image->height > pic::kMaxGifSide)
    Fail("a size outside the limits", size);
  if (image->pixels.size() != static_cast<std::size_t>(image->width) * image->height)
    Fail("pixels that do not fill the picture", size);
  for (std::uint32_t p : image->pixels)
    if (p >> 24 != 0xFF && p != 0) Fail("a pixel neither opaque nor transparent 0", size);
  return 0;
}
