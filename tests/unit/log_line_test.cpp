// Log lines: the stamp's layout, and text that cannot break out of its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/LogLine.h"

namespace {

using namespace std::string_literals;

TEST(LogLine, ControlCharactersAreWrittenAsEscapes) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"C:\\Juegos\\Ruta ñ", "C:\\Juegos\\Ruta ñ"},
      {"a\r\n2024-01-01 00:00:00.000  forged", "a\\x0D\\x0A2024-01-01 00:00:00.000  forged"},
      {"\t\x1f\x7f\x01", "\\x09\\x1F\\x7F\\x01"},
      {"nul\0inside"s, "nul\\x00inside"},
      {"", ""},
      // Not UTF-8: each byte escaped, so the log stays UTF-8 whatever a path holds.
      {"\x80\xFF stray bytes", "\\x80\\xFF stray bytes"},
      {"C:\\R\xED\xA0\x80", "C:\\R\\xED\\xA0\\x80"},           // a lone surrogate, as the system's name gives it
      {"\xC0\xAF overlong", "\\xC0\\xAF overlong"},
      {"\xF4\x90\x80\x80 past U+10FFFF", "\\xF4\\x90\\x80\\x80 past U+10FFFF"},
      {"cut \xE2\x82", "cut \\xE2\\x82"},
      {"\xF0\x9F\x98\x80 \xE2\x82\xAC \xC3\xB1", "\xF0\x9F\x98\x80 \xE2\x82\xAC \xC3\xB1"},  // whole ones stay
      // A folder literally named "x0A" cannot pass for a line end.
      {"C:\\x0A\\Shapes", "C:\\x5Cx0A\\Shapes"},
      {"\\\n", "\\\\x0A"},
  };
  for (const Case& c : cases) EXPECT_EQ(logline::QuoteForLog(c.text), c.quoted) << c.quoted;
}

// The README's reading rule: "\x" and two hex digits are that byte; every other character is itself.
std::string ReadBack(const std::string& quoted) {
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted.compare(i, 2, "\\x") == 0 && i + 3 < quoted.size()) {
      out += static_cast<char>(std::stoi(quoted.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += quoted[i];
    }
  }
  return out;
}

// Every line reads back to exactly the text it was written from.
TEST(LogLine, EveryQuotedTextReadsBackToItself) {
  const std::vector<std::string> texts = {
      "C:\\x0A", "C:\\x5C", "\\x", "\\\\x41", "\\", "x\\", "\\\n\\x", "a\xED\xA0\x80\\xED", "\\\x7F"s,
      "nul\0\\x00"s, "ñ\\xñ"};
  for (const std::string& text : texts) {
    const std::string quoted = logline::QuoteForLog(text);
    EXPECT_EQ(ReadBack(quoted), text) << quoted;
    for (char c : quoted) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << quoted;
  }
}

TEST(LogLine, LineIsStampedToTheMillisecond) {
  EXPECT_EQ(logline::LogLine({2024, 3, 7, 9, 5, 1, 42}, "Copied\nShapes"),
            "2024-03-07 09:05:01.042  Copied\\x0AShapes\r\n");
  EXPECT_EQ(logline::LogLine({1999, 12, 31, 23, 59, 59, 999}, ""), "1999-12-31 23:59:59.999  \r\n");
}

}  // namespace
