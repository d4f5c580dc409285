// Log lines: the stamp's layout, and text that cannot break out of its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/LogText.h"

namespace {

using namespace std::string_literals;

TEST(LogText, ControlCharactersAreWrittenAsEscapes) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // The s suffix on the NUL row keeps the bytes after the embedded NUL; a plain literal would end
  // at "nul". Bytes from 0x80 up pass unchanged, even where they are not UTF-8.
  const std::vector<Case> cases = {
      {"C:\\Juegos\\Ruta ñ", "C:\\Juegos\\Ruta ñ"},
      {"a\r\n2024-01-01 00:00:00.000  forged", "a\\x0D\\x0A2024-01-01 00:00:00.000  forged"},
      {"\t\x1f\x7f\x01", "\\x09\\x1F\\x7F\\x01"},
      {"nul\0inside"s, "nul\\x00inside"},
      {"\x80\xFF invalid bytes stay", "\x80\xFF invalid bytes stay"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(logtext::QuoteForLog(c.text), c.quoted) << c.quoted;
}

TEST(LogText, LineIsStampedToTheMillisecond) {
  // The day 7 is padded to 07 and 42 milliseconds to 042. The message's own newline is escaped, so
  // the closing CRLF is the only line end.
  EXPECT_EQ(logtext::LogLine({2024, 3, 7, 9, 5, 1, 42}, "Copied\nShapes"),
            "2024-03-07 09:05:01.042  Copied\\x0AShapes\r\n");
  EXPECT_EQ(logtext::LogLine({1999, 12, 31, 23, 59, 59, 999}, ""), "1999-12-31 23:59:59.999  \r\n");
}

}  // namespace
