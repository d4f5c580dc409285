// A GIF reader: the block structure, the variable-length LZW codes and interlaced rows.
#include "core/pictures/Gif.h"

#include <array>
#include <cstring>

namespace pic {

namespace {

// Reads bytes front to back; every read past the end fails rather than reading on.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Byte(uint8_t& out) {
    if (at_ >= bytes_.size()) return false;
    out = bytes_[at_++];
    return true;
  }
  bool Word(int& out) {  // little-endian 16 bits
    uint8_t lo, hi;
    if (!Byte(lo) || !Byte(hi)) return false;
    out = lo | hi << 8;
    return true;
  }
  bool Take(size_t n, std::span<const uint8_t>& out) {
    if (bytes_.size() - at_ < n) return false;
    out = bytes_.subspan(at_, n);
    at_ += n;
    return true;
  }
  // Skips a chain of data sub-blocks, up to and including its empty terminator.
  bool SkipSubBlocks() {
    uint8_t size;
    std::span<const uint8_t> ignored;
    do {
      if (!Byte(size) || !Take(size, ignored)) return false;
    } while (size != 0);
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// A colour table of up to 256 entries, as opaque 0xFFRRGGBB.
struct Palette {
  std::array<uint32_t, 256> colours{};
  int count = 0;
};

bool ReadPalette(Reader& in, uint8_t flags, Palette& out) {
  if (!(flags & 0x80)) return true;  // no table here
  out.count = 2 << (flags & 0x07);
  std::span<const uint8_t> rgb;
  if (!in.Take(static_cast<size_t>(out.count) * 3, rgb)) return false;
  for (int i = 0; i < out.count; ++i)
    out.colours[i] = 0xFF000000u | rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
  return true;
}

// The LZW code stream of one frame, pulled bit by bit out of its data sub-blocks.
class CodeStream {
 public:
  explicit CodeStream(Reader& in) : in_(in) {}

  // The next code of `bits` bits, least significant bit first; false at the end of the data.
  bool Next(int bits, int& code) {
    while (count_ < bits) {
      uint8_t byte;
      if (!NextByte(byte)) return false;
      buffer_ |= static_cast<uint32_t>(byte) << count_;
      count_ += 8;
    }
    code = static_cast<int>(buffer_ & ((1u << bits) - 1));
    buffer_ >>= bits;
    count_ -= bits;
    return true;
  }

  // Moves past whatever is left of the data, to the block after it.
  bool Finish() {
    if (ended_) return true;
    std::span<const uint8_t> ignored;
    if (!in_.Take(left_, ignored)) return false;
    return in_.SkipSubBlocks();
  }

 private:
  bool NextByte(uint8_t& byte) {
    while (left_ == 0) {
      if (ended_) return false;
      uint8_t size;
      if (!in_.Byte(size)) return false;
      if (size == 0) {
        ended_ = true;
        return false;
      }
      left_ = size;
    }
    --left_;
    return in_.Byte(byte);
  }

  Reader& in_;
  size_t left_ = 0;  // bytes left in the current sub-block
  bool ended_ = false;
  uint32_t buffer_ = 0;
  int count_ = 0;
};

constexpr int kMaxCodes = 4096;  // 12-bit codes

// Decodes `indices.size()` colour indices; false when the data ends before all are there.
bool DecodeLzw(Reader& in, int minimumBits, std::vector<uint8_t>& indices) {
  if (minimumBits < 2 || minimumBits > 8) return false;
  const int clear = 1 << minimumBits;
  const int end = clear + 1;
  std::array<uint16_t, kMaxCodes> prefix{};
  std::array<uint8_t, kMaxCodes> suffix{};
  std::array<uint8_t, kMaxCodes> first{};  // the first index of each code's string
  std::array<uint8_t, kMaxCodes> stack{};
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);

  CodeStream codes(in);
  int bits = minimumBits + 1;
  int next = clear + 2;
  int previous = -1;
  size_t out = 0;
  int code;
  while (out < indices.size()) {
    if (!codes.Next(bits, code)) return false;
    if (code == clear) {
      bits = minimumBits + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return false;  // ended before the frame was whole
    if (previous < 0) {
      if (code >= clear) return false;
      indices[out++] = static_cast<uint8_t>(code);
      previous = code;
      continue;
    }
    if (code > next) return false;
    // A code not in the table yet stands for the previous string and its own first index.
    const int known = code < next ? code : previous;
    int depth = 0;
    if (code == next) stack[depth++] = first[previous];
    for (int c = known; c >= clear; c = prefix[c]) stack[depth++] = suffix[c];
    stack[depth++] = static_cast<uint8_t>(known < clear ? known : first[known]);
    if (next < kMaxCodes) {
      prefix[next] = static_cast<uint16_t>(previous);
      first[next] = first[previous];
      suffix[next] = stack[depth - 1];
      ++next;
      if (next == 1 << bits && bits < 12) ++bits;
    }
    while (depth > 0 && out < indices.size()) indices[out++] = stack[--depth];
    previous = code;
  }
  return codes.Finish();
}

// The order rows come in: as they stand, or in the four passes of an interlaced frame.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(height);
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

}  // namespace

std::optional<Image> DecodeGif(std::span<const uint8_t> bytes) {
  Reader in(bytes);
  std::span<const uint8_t> signature;
  if (!in.Take(6, signature) ||
      (std::memcmp(signature.data(), "GIF87a", 6) != 0 && std::memcmp(signature.data(), "GIF89a", 6) != 0))
    return std::nullopt;

  Image image;
  uint8_t flags, background, aspect;
  if (!in.Word(image.width) || !in.Word(image.height) || !in.Byte(flags) || !in.Byte(background) ||
      !in.Byte(aspect))
    return std::nullopt;
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxGifSide || image.height > kMaxGifSide)
    return std::nullopt;
  Palette global;
  if (!ReadPalette(in, flags, global)) return std::nullopt;

  int transparent = -1;  // from the graphic control extension before the frame
  for (;;) {
    uint8_t block;
    if (!in.Byte(block)) return std::nullopt;
    if (block == 0x3B) return std::nullopt;  // the trailer, and no frame before it
    if (block == 0x21) {
      uint8_t label;
      if (!in.Byte(label)) return std::nullopt;
      if (label == 0xF9) {
        uint8_t size, control, index;
        int delay;
        if (!in.Byte(size) || size != 4 || !in.Byte(control) || !in.Word(delay) || !in.Byte(index))
          return std::nullopt;
        transparent = (control & 0x01) ? index : -1;
      }
      if (!in.SkipSubBlocks()) return std::nullopt;
      continue;
    }
    if (block != 0x2C) return std::nullopt;

    int left, top, width, height;
    uint8_t frameFlags, minimumBits;
    if (!in.Word(left) || !in.Word(top) || !in.Word(width) || !in.Word(height) || !in.Byte(frameFlags) ||
        width > kMaxGifSide || height > kMaxGifSide)
      return std::nullopt;
    Palette local;
    if (!ReadPalette(in, frameFlags, local)) return std::nullopt;
    const Palette& palette = (frameFlags & 0x80) ? local : global;
    if (!in.Byte(minimumBits)) return std::nullopt;
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
    if (!DecodeLzw(in, minimumBits, indices)) return std::nullopt;

    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    const std::vector<int> rows = RowOrder(height, frameFlags & 0x40);
    for (int r = 0; r < height; ++r) {
      const int y = top + rows[r];
      if (y >= image.height) continue;
      for (int x = 0; x < width && left + x < image.width; ++x) {
        const int index = indices[static_cast<size_t>(r) * width + x];
        if (index == transparent) continue;
        // An index past the table is drawn black, as other readers do.
        image.pixels[static_cast<size_t>(y) * image.width + left + x] =
            index < palette.count ? palette.colours[index] : 0xFF000000u;
      }
    }
    return image;
  }
}

}  // namespace pic
