// Line splitting and byte decoding of text files, case by case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/Text.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Copies each view into a string of its own, so that the result compares directly with a list of
// expected lines and no longer depends on the text it came from.
Lines Split(std::string_view text) {
  Lines out;
  for (std::string_view line : files::SplitLines(text)) out.emplace_back(line);
  return out;
}

TEST(SplitLines, EveryKindOfLineEnd) {
  // A line end closes a line rather than separating two, so text after the last one adds a line
  // and an empty remainder adds none: "a\r\nb" and "a\nb\n" both give two lines.
  struct Case {
    const char* name;
    std::string text;
    Lines lines;
  };
  // A CR followed by LF counts once. In "a\r\r\nb" the first CR closes "a", the second pairs with
  // the LF and closes an empty line, and "b" is left. The control byte case passes its length of
  // 6, since a plain literal would end at the NUL after "a".
  const std::vector<Case> cases = {
      {"empty text: no line", "", {}},
      {"one line without an end", "abc", {"abc"}},
      {"one line with CR LF", "abc\r\n", {"abc"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"a line end alone is one empty line", "\r\n", {""}},
      {"lone LF", "\n", {""}},
      {"lone CR", "\r", {""}},
      {"LF only file", "a\nb\n", {"a", "b"}},
      {"CR only file", "a\rb\r", {"a", "b"}},
      {"blank lines stay", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
      {"two line ends at the very end", "a\r\n\r\n", {"a", ""}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF is two line ends", "a\r\r\nb", {"a", "", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"other control bytes are text", std::string("a\0b\tc\f", 6), {std::string("a\0b\tc\f", 6)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.lines) << c.name;
}

TEST(SplitLines, LinesAreViewsIntoTheText) {
  std::string text = "one\r\ntwo";
  // The text has to be a named string that outlives the lines; views into a temporary would
  // dangle.
  auto lines = files::SplitLines(text);
  ASSERT_EQ(lines.size(), 2u);
  // "one" and its CR LF take five bytes, so the second line must start at offset 5 of the same
  // buffer. Equal contents alone would not tell a view from a copy.
  EXPECT_EQ(lines[1].data(), text.data() + 5) << "no copy of a large file";
}

// A stand-in for the system's code page that shows when it was used.
std::string MarkAnsi(const std::string& bytes) { return "ansi[" + bytes + "]"; }

TEST(DecodeText, ByteOrderMarksAndTheSystemCodePage) {
  // The brackets show which way the bytes went: without a complete mark the callback gets all of
  // them, even none, and with one they are decoded without it.
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // U+FFFD in UTF-8, kept as a std::string so that it can be joined to literals with +.
  const std::string fffd = "\xEF\xBF\xBD";
  // A truncated but valid start such as E2 82 gives one replacement, while E0 80 AF gives three
  // because E0 cannot be followed by 80. The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 =
  // U+1F600. Literals are split before letters such as "a" because a hex escape takes in every hex
  // digit that follows, and texts with NULs need a length or the s suffix.
  const std::vector<Case> cases = {
      {"no mark: the code page", "Licencia\r\n", "ansi[Licencia\r\n]"},
      {"empty file: the code page", "", "ansi[]"},
      {"a lone FF is no mark", "\xFF", "ansi[\xFF]"},
      {"half a UTF-8 mark is no mark", "\xEF\xBB", "ansi[\xEF\xBB]"},

      {"UTF-8 mark only", "\xEF\xBB\xBF", ""},
      {"UTF-8 mark dropped, text kept", "\xEF\xBB\xBF" "Espa\xC3\xB1ol \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Espa\xC3\xB1ol \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"UTF-8: a second mark is text", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
      {"UTF-8: stray continuation byte", "\xEF\xBB\xBF" "a\x80z", "a" + fffd + "z"},
      {"UTF-8: byte that is never valid", "\xEF\xBB\xBF" "a\xFFz", "a" + fffd + "z"},
      {"UTF-8: a cut sequence is one replacement", "\xEF\xBB\xBF" "a\xE2\x82z", "a" + fffd + "z"},
      {"UTF-8: cut at the end of the file", "\xEF\xBB\xBF" "a\xF0\x9F\x98", "a" + fffd},
      {"UTF-8: overlong form", "\xEF\xBB\xBF\xC0\xAF", fffd + fffd},
      {"UTF-8: overlong three bytes", "\xEF\xBB\xBF\xE0\x80\xAF", fffd + fffd + fffd},
      {"UTF-8: encoded surrogate", "\xEF\xBB\xBF\xED\xA0\x80", fffd + fffd + fffd},
      {"UTF-8: past U+10FFFF", "\xEF\xBB\xBF\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"UTF-8: highest code point", "\xEF\xBB\xBF\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},

      {"UTF-16 LE mark only", "\xFF\xFE", ""},
      {"UTF-16 LE", std::string("\xFF\xFE" "A\0\xF1\0\xAC\x20\r\0\n\0", 12),
       "A\xC3\xB1\xE2\x82\xAC\r\n"},
      {"UTF-16 BE", std::string("\xFE\xFF\0A\0\xF1\x20\xAC\0\r\0\n", 12),
       "A\xC3\xB1\xE2\x82\xAC\r\n"},
      {"UTF-16 LE surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"UTF-16 BE surrogate pair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80"},
      {"UTF-16 high surrogate at the end", "\xFF\xFE" "a\0\x3D\xD8"s, "a" + fffd},
      {"UTF-16 high surrogate before a letter", std::string("\xFF\xFE\x3D\xD8" "b\0", 6), fffd + "b"},
      {"UTF-16 lone low surrogate", std::string("\xFF\xFE\x00\xDE" "b\0", 6), fffd + "b"},
      {"UTF-16 LE odd length", std::string("\xFF\xFE" "A\0B", 5), "A" + fffd},
      {"UTF-16 BE odd length", std::string("\xFE\xFF\0AB", 5), "A" + fffd},
      {"UTF-16 mark and one byte", "\xFE\xFF\x41", fffd},
      {"UTF-16 NUL stays a character", std::string("\xFF\xFE\0\0", 4), std::string(1, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(files::DecodeText(c.bytes, MarkAnsi), c.text) << c.name;
}

TEST(DecodeText, Windows1252Table) {
  struct Case {
    std::string bytes, text;
  };
  // Bytes A0 to FF keep their value as code point, so F1 becomes U+00F1, in UTF-8 C3 B1. Bytes 80
  // to 9F need the table: 80 becomes U+20AC, which takes three bytes.
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"Espa\xF1ol: atenci\xF3n, p\xFA" "blicas, v\xED" "deo, \xBF" "s\xED?",
       "Espa\xC3\xB1ol: atenci\xC3\xB3n, p\xC3\xBA" "blicas, v\xC3\xAD" "deo, \xC2\xBF" "s\xC3\xAD?"},
      {"\x80", "\xE2\x82\xAC"},           // euro sign
      {"\x93" "x\x94", "\xE2\x80\x9Cx\xE2\x80\x9D"},  // curly quotes
      {"\x81", "\xC2\x81"},               // unassigned: the C1 control, as Windows maps it
      {"\x9F", "\xC5\xB8"},
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(files::Windows1252ToUtf8(c.bytes), c.text) << c.bytes;
}

}  // namespace
