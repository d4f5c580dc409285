// SHA-256 in the native build (libcrypto): the known vectors, a finished hash, the hex forms.
#include <gtest/gtest.h>

#include "core/files/Ascii.h"
#include "tests/unit/Sha256Vectors.h"

namespace {

// Checks hashing through shared helpers in sha256test, and tests the hex forms directly here, from
// digest to text and back.
TEST(Sha256, KnownVectorsWholeAndInUnevenPieces) { sha256test::ExpectKnownVectors(); }

TEST(Sha256, AFinishedOrMovedFromHashRefusesWithTheApiName) { sha256test::ExpectFinishedHashRefuses(); }

TEST(Sha256, HexRoundTripsAndTakesEitherCase) {
  files::Digest digest{};
  // Gives 32 different bytes, wrapping at 256: byte 0 is 5 (05), byte 1 is 42 (2a), byte 7 is 264
  // - 256 = 8 (08), which also shows that the leading zero is kept.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 37 + 5);
  std::string hex = files::ToHex(digest);
  EXPECT_EQ(hex, "052a4f74" "99bee308" "2d52779c" "c1e60b30" "557a9fc4" "e90e3358" "7da2c7ec" "11365b80");
  EXPECT_EQ(files::DigestFromHex(hex), digest);
  EXPECT_EQ(files::DigestFromHex(files::ascii::Upper(hex)), digest);
}

TEST(Sha256, HexThatIsNotExactly64DigitsIsRefused) {
  // Apart from the three length cases, each text below still has 64 characters, so only the one
  // bad character can cause the refusal.
  const std::string good(64, 'a');
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"63 digits", good.substr(1)},
      {"65 digits", good + "a"},
      {"a g", "g" + good.substr(1)},
      {"a blank", good.substr(1) + " "},
      {"a sign", "-" + good.substr(1)},
      {"a NUL", std::string(1, '\0') + good.substr(1)},
      {"a high byte", "\xC3" + good.substr(1)},
  };
  for (const Case& c : cases) EXPECT_FALSE(files::DigestFromHex(c.text).has_value()) << c.name;
}

}  // namespace
