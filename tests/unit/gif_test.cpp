// The GIF reader: against another encoder's files and their pixels as that tool decodes them,
// and on small streams written code by code for the corners of LZW and of the block layout.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/pictures/Gif.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFixture(const std::string& name) {
  std::ifstream in(std::string(GIF_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The .rgba beside each .gif holds the tool's own decoding, 8-bit R, G, B, A per pixel;
// every pixel it leaves transparent counts as 0 whatever its colour.
std::vector<uint32_t> ExpectedPixels(const std::string& name) {
  Bytes rgba = ReadFixture(name);
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    out.push_back(rgba[i + 3] == 0 ? 0u : 0xFF000000u | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
  return out;
}

struct Fixture {
  const char* name;
  int width, height;
};

class GifFixtures : public testing::TestWithParam<Fixture> {};

// noise: 256 colours of random pixels, so the code table fills, is cleared and grows to 12 bits;
// interlaced: the same in four passes; offset: a frame placed inside a larger screen;
// transparent, two_colours: the transparent colour and the smallest code size; house: the banner.
TEST_P(GifFixtures, DecodesAsAnotherReaderDoes) {
  const Fixture& f = GetParam();
  auto image = pic::DecodeGif(ReadFixture(std::string(f.name) + ".gif"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, f.width);
  EXPECT_EQ(image->height, f.height);
  std::vector<uint32_t> expected = ExpectedPixels(std::string(f.name) + ".rgba");
  ASSERT_EQ(image->pixels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(image->pixels[i], expected[i]) << "pixel " << i % f.width << "," << i / f.width;
}

// Every cut short of the trailer loses part of the frame and is refused; the whole frame decodes.
TEST_P(GifFixtures, RefusesEveryTruncation) {
  Bytes whole = ReadFixture(std::string(GetParam().name) + ".gif");
  ASSERT_EQ(whole.back(), 0x3B);
  for (size_t n = 0; n + 1 < whole.size(); ++n)
    ASSERT_FALSE(pic::DecodeGif({whole.data(), n})) << "cut at " << n << " of " << whole.size();
  EXPECT_TRUE(pic::DecodeGif({whole.data(), whole.size() - 1}));
}

INSTANTIATE_TEST_SUITE_P(Files, GifFixtures,
                         testing::Values(Fixture{"noise", 97, 61}, Fixture{"interlaced", 97, 61},
                                         Fixture{"offset", 20, 10}, Fixture{"transparent", 9, 7},
                                         Fixture{"two_colours", 13, 5}, Fixture{"house", 67, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- streams written by hand ----

// Codes of `bits` bits each, packed least significant bit first as GIF does.
Bytes Pack(const std::vector<int>& codes, int bits) {
  Bytes out;
  uint32_t buffer = 0;
  int count = 0;
  for (int code : codes) {
    buffer |= static_cast<uint32_t>(code) << count;
    for (count += bits; count >= 8; count -= 8, buffer >>= 8) out.push_back(static_cast<uint8_t>(buffer));
  }
  if (count > 0) out.push_back(static_cast<uint8_t>(buffer));
  return out;
}

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlack = 0xFF000000;

// A width × 1 GIF89a with a two-colour table (red, green), code size 2, and the codes given.
Bytes TinyGif(int width, const std::vector<int>& codes, int transparent = -1) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', static_cast<uint8_t>(width), 0, 1, 0, 0x80, 0, 0,
               0xFF, 0, 0, 0, 0xFF, 0};
  if (transparent >= 0) gif.insert(gif.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(transparent), 0});
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, static_cast<uint8_t>(width), 0, 1, 0, 0, 2});
  Bytes data = Pack(codes, 3);
  gif.push_back(static_cast<uint8_t>(data.size()));
  gif.insert(gif.end(), data.begin(), data.end());
  gif.insert(gif.end(), {0, 0x3B});
  return gif;
}

struct Stream {
  const char* what;
  int width;
  std::vector<int> codes;  // 4 clears the table, 5 ends the data
  std::vector<uint32_t> pixels;  // empty when the file is refused
};

TEST(Gif, CodeStreams) {
  const Stream cases[] = {
      {"literal codes", 2, {4, 0, 1, 5}, {kRed, kGreen}},
      {"no clear code first", 2, {0, 1, 5}, {kRed, kGreen}},
      {"a code made from the table", 4, {4, 0, 1, 6, 5}, {kRed, kGreen, kRed, kGreen}},
      {"the code being defined", 3, {4, 1, 6, 5}, {kGreen, kGreen, kGreen}},
      {"a clear in the middle", 3, {4, 0, 4, 1, 1, 5}, {kRed, kGreen, kGreen}},
      {"an index past the table is black", 2, {4, 3, 0, 5}, {kBlack, kRed}},
      {"no end code once the frame is whole", 2, {4, 0, 1}, {kRed, kGreen}},
      {"a code past the next one", 3, {4, 0, 7, 5}, {}},
      {"a table code first", 2, {4, 6, 5}, {}},
      {"the end code before the frame is whole", 3, {4, 0, 5}, {}},
  };
  for (const Stream& c : cases) {
    auto image = pic::DecodeGif(TinyGif(c.width, c.codes));
    if (c.pixels.empty()) {
      EXPECT_FALSE(image) << c.what;
      continue;
    }
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(image->pixels, c.pixels) << c.what;
  }
}

TEST(Gif, TransparentIndexAndLocalTable) {
  auto clear = pic::DecodeGif(TinyGif(2, {4, 0, 1, 5}, /*transparent=*/1));
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->pixels, (std::vector<uint32_t>{kRed, 0}));

  // The same frame with its own table (blue, white) in place of the screen's.
  Bytes local = TinyGif(2, {4, 0, 1, 5});
  const size_t flags = 19 + 9;  // after the screen's table, the frame's packed byte
  local[flags] = 0x80;
  local.insert(local.begin() + flags + 1, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  auto image = pic::DecodeGif(local);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFF0000FF, 0xFFFFFFFF}));
}

TEST(Gif, RefusesWhatIsNotAFrame) {
  Bytes good = TinyGif(2, {4, 0, 1, 5});
  auto with = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"another signature", with(4, '8')},
      {"zero width", with(6, 0)},
      {"wider than the limit", [&] { Bytes b = with(6, 0x01); b[7] = 0x20; return b; }()},  // 8193
      {"code size 1", with(29, 1)},
      {"code size 9", with(29, 9)},
      {"a frame wider than the limit", with(25, 0x20)},
      {"an unknown block", with(19, 0x99)},
      {"the trailer before any frame", Bytes{'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}},
  };
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(pic::DecodeGif(bytes)) << what;
  EXPECT_TRUE(pic::DecodeGif(good));

  // A frame wider than its screen is cut to it.
  auto cut = pic::DecodeGif(with(6, 1));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->pixels, std::vector<uint32_t>{kRed});
}

}  // namespace
