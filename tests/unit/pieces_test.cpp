// The small text pieces every format is built on: UTF-8 sequences in both forms, hex, ASCII case.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/files/Ascii.h"
#include "core/files/Hex.h"
#include "core/files/Utf8.h"

namespace {

using files::utf8::Form;

std::uint32_t U32(char32_t cp) { return static_cast<std::uint32_t>(cp); }  // gtest prints no char32_t

TEST(Utf8Next, EachSequenceInBothForms) {
  struct Case {
    const char* name;
    std::string bytes;
    // What each form reads at the start: the length (the maximal ill-formed part when not
    // valid) and the code point.
    std::size_t strictLength;
    // The two forms differ only on surrogates. After 0xED the strict form takes a second byte up
    // to 0x9F, so "\xED\xA0" stops being well formed after one byte there, while WTF-8 accepts
    // 0xA0 and counts two.
    bool strictValid;
    std::size_t wtf8Length;
    bool wtf8Valid;
    char32_t codePoint;  // when valid in the WTF-8 form
  };
  // The NUL row uses a counted string because a plain literal would convert to an empty one. In
  // the row broken at the third byte the literal is split, since "\x9Fa" would be read as a single
  // hex escape.
  const std::vector<Case> cases = {
      {"ASCII", "a", 1, true, 1, true, 'a'},
      {"NUL", std::string(1, '\0'), 1, true, 1, true, 0},
      {"two bytes", "\xC3\xA9", 2, true, 2, true, 0xE9},
      {"three bytes", "\xE2\x82\xAC", 3, true, 3, true, 0x20AC},
      {"four bytes", "\xF0\x9F\x98\x80", 4, true, 4, true, 0x1F600},
      {"the last code point", "\xF4\x8F\xBF\xBF", 4, true, 4, true, 0x10FFFF},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 1, false, 1, false, 0},
      {"a lead that never leads", "\xF5\x80\x80\x80", 1, false, 1, false, 0},
      {"overlong two bytes", "\xC0\xAF", 1, false, 1, false, 0},
      {"overlong three bytes", "\xE0\x9F\xBF", 1, false, 1, false, 0},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 1, false, 1, false, 0},
      {"a lone continuation", "\x80", 1, false, 1, false, 0},
      {"high surrogate", "\xED\xA0\x80", 1, false, 3, true, 0xD800},
      {"low surrogate", "\xED\xBF\xBF", 1, false, 3, true, 0xDFFF},
      {"just below the surrogates", "\xED\x9F\xBF", 3, true, 3, true, 0xD7FF},
      {"three bytes cut after two", "\xE2\x82", 2, false, 2, false, 0},
      {"four bytes cut after three", "\xF0\x9F\x98", 3, false, 3, false, 0},
      {"four bytes broken at the third", "\xF0\x9F" "a", 2, false, 2, false, 0},
      {"a surrogate cut short", "\xED\xA0", 1, false, 2, false, 0},
  };
  for (const Case& c : cases) {
    files::utf8::Sequence strict = files::utf8::Next(c.bytes, Form::Strict);
    files::utf8::Sequence wtf8 = files::utf8::Next(c.bytes, Form::Wtf8);
    EXPECT_EQ(strict.length, c.strictLength) << c.name;
    EXPECT_EQ(strict.valid, c.strictValid) << c.name;
    EXPECT_EQ(wtf8.length, c.wtf8Length) << c.name;
    EXPECT_EQ(wtf8.valid, c.wtf8Valid) << c.name;
    // An ill-formed sequence must yield the replacement character, so the zero in those rows' last
    // column is never compared.
    EXPECT_EQ(U32(wtf8.codePoint), U32(c.wtf8Valid ? c.codePoint : files::utf8::kReplacement)) << c.name;
    if (strict.valid) {
      EXPECT_EQ(U32(strict.codePoint), U32(wtf8.codePoint)) << c.name;
    }
  }
}

TEST(Utf8Encode, EveryLengthAndItsEdgesReadBack) {
  // The values sit on both sides of each change in length: 0x7F and 0x80 (one to two bytes), 0x7FF
  // and 0x800 (two to three), 0xFFFF and 0x10000 (three to four), plus the surrogate range's ends.
  for (std::uint32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xD800u, 0xDFFFu, 0xE000u, 0xFFFFu,
                      0x10000u, 0x10FFFFu}) {
    std::string bytes;
    files::utf8::Append(bytes, cp);
    EXPECT_EQ(bytes.size(), files::utf8::EncodedLength(cp)) << std::hex << cp;
    // Reading back needs the WTF-8 form, because the list holds 0xD800 and 0xDFFF, which the
    // strict form refuses.
    files::utf8::Sequence back = files::utf8::Next(bytes, Form::Wtf8);
    EXPECT_TRUE(back.valid) << std::hex << cp;
    EXPECT_EQ(back.length, bytes.size()) << std::hex << cp;
    EXPECT_EQ(U32(back.codePoint), cp) << std::hex << cp;
  }
}

TEST(Utf16Next, PairsAsOneAndLoneSurrogatesAsThemselves) {
  struct Case {
    const char* name;
    std::u16string text;
    char32_t codePoint;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"a unit", u"a", 'a', 1},
      {"a pair", u"\U0001F600", 0x1F600, 2},
      {"a high surrogate at the end", std::u16string(1, char16_t(0xD83D)), 0xD83D, 1},
      {"a high surrogate before a letter", std::u16string{char16_t(0xD83D), u'a'}, 0xD83D, 1},
      {"a low surrogate first", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, 0xDE00, 1},
  };
  for (const Case& c : cases) {
    files::utf8::Unit16 next = files::utf8::Next16(c.text.data(), c.text.size(), 0);
    EXPECT_EQ(U32(next.codePoint), U32(c.codePoint)) << c.name;
    EXPECT_EQ(next.length, c.length) << c.name;
  }
}

TEST(Hex, DigitsReadInEitherCaseAndWrittenInTheOneAsked) {
  EXPECT_EQ(files::Hex(0xABCDEF, 8), "00abcdef");
  EXPECT_EQ(files::Hex(0xABCDEF, 4, files::HexCase::Upper), "CDEF") << "only the lowest digits";
  EXPECT_EQ(files::Hex(0x1234567890ABCDEFull, 16), "1234567890abcdef");
  // A 64-bit value has 16 hex digits, so the two extra ones must come out as zeros and not from a
  // shift by 64 bits or more, which is undefined.
  EXPECT_EQ(files::Hex(0xF, 18), "00000000000000000f") << "more digits than the value has";
  struct Case {
    char digit;
    int value;
  };
  // The refused characters are the direct neighbours of the accepted ranges, such as '/' before
  // '0' and ':' after '9', so a bound off by one shows up.
  for (Case c : {Case{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'f', 15}, {'g', -1}, {'G', -1}, {'/', -1},
                 {':', -1}, {'@', -1}, {'`', -1}})
    EXPECT_EQ(files::HexValue(c.digit), c.value) << c.digit;
  EXPECT_EQ(files::HexValue(L'b'), 11);
  EXPECT_EQ(files::HexByte('7', 'f'), 0x7F);
  // One bad digit spoils the pair, and -1 lies outside 0 to 255, so it cannot be taken for a byte.
  EXPECT_EQ(files::HexByte('7', 'x'), -1);
  EXPECT_TRUE(files::IsHex("09afAF"));
  EXPECT_FALSE(files::IsHex("09afAFg"));
}

TEST(Ascii, OnlyTheAsciiLettersFoldAndCompare) {
  // '[' follows 'Z', '`' comes before 'a' and '{' follows 'z', which tests the edges of both
  // letter ranges.
  EXPECT_EQ(files::ascii::Upper(std::string("azAZ09_[`{\xC3\xA9")), "AZAZ09_[`{\xC3\xA9");
  EXPECT_EQ(files::ascii::Lower(std::string("azAZ09_[`{\xC3\x89")), "azaz09_[`{\xC3\x89");
  EXPECT_TRUE(files::ascii::EqualsNoCase("C:\\Route", "c:\\ROUTE"));
  EXPECT_FALSE(files::ascii::EqualsNoCase("C:\\Route", "C:\\Route\\"));
  // '@' is 0x40 and '`' is 0x60, apart by the same bit 0x20 as a letter's two cases, so folding by
  // that bit alone would make them equal.
  EXPECT_FALSE(files::ascii::EqualsNoCase("@", "`")) << "a byte next to the letters is no letter";
  EXPECT_FALSE(files::ascii::EqualsNoCase("\xC3\xA9", "\xC3\x89")) << "no folding outside ASCII";
  EXPECT_TRUE(files::ascii::StartsWithNoCase("/Dir=x", "/DIR="));
  EXPECT_FALSE(files::ascii::StartsWithNoCase("/DI", "/DIR="));
  EXPECT_TRUE(files::ascii::EndsWithNoCase("a.TMP", ".tmp"));
  // The text is shorter than the ending, so the answer has to be no without looking before its
  // start.
  EXPECT_FALSE(files::ascii::EndsWithNoCase("tmp", ".tmp"));
  EXPECT_TRUE(files::ascii::LessNoCase("abc", "ABD"));
  // Texts that differ only in case are not less than each other, as a sort or ordered set needs to
  // treat them as equal.
  EXPECT_FALSE(files::ascii::LessNoCase("ABC", "abc"));
  EXPECT_TRUE(files::ascii::LessNoCase("ab", "AB_")) << "a prefix first";
  // '_' is 0x5F, between the upper-case and lower-case letters: it sorts before 'a' (0x61) but
  // would sort after 'A' (0x41), so the choice of fold decides the order.
  EXPECT_TRUE(files::ascii::LessNoCase("A_", "Aa")) << "letters compare as lower case";
}

TEST(Ascii, OneByteOrderMarkIsDropped) {
  EXPECT_EQ(files::ascii::WithoutByteOrderMark("\xEF\xBB\xBFx"), "x");
  EXPECT_EQ(files::ascii::WithoutByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
  // Two of the mark's three bytes are not a mark, so the text stays whole.
  EXPECT_EQ(files::ascii::WithoutByteOrderMark("\xEF\xBBx"), "\xEF\xBBx");
  EXPECT_EQ(files::ascii::WithoutByteOrderMark(""), "");
}

}  // namespace
