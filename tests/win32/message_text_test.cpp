// A message's long lines are broken after their separators, or at the width, and lose nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/win32/backend/MessageText.h"

namespace {

// Every character one unit wide: so many fit as the width has units.
win32::FitCount Width(std::size_t units) {
  return [units](std::wstring_view line) { return std::min(units, line.size()); };
}

TEST(MessageText, LongLinesBreakAfterASeparatorOrAtTheWidth) {
  struct Case {
    const wchar_t* text;
    std::size_t width;
    const wchar_t* broken;
  };
  const Case cases[] = {
      {L"short", 10, L"short"},
      {L"C:\\Routes\\Long\\x.s", 10, L"C:\\Routes\\\nLong\\x.s"},
      {L"a/b/c/defghijkl", 10, L"a/b/c/\ndefghijkl"},
      {L"Copy of C:\\Routes failed", 12, L"Copy of C:\\\nRoutes \nfailed"},
      {L"abcdefghijklmnop", 10, L"abcdefghij\nklmnop"},  // no separator: at the width
      {L"ab\nC:\\0123456789\\x", 10, L"ab\nC:\\\n0123456789\n\\x"},
      {L"one\r\ntwo", 3, L"one\r\ntwo"},  // a line's end stays where it was
      {L"ab\U0001F600cd", 3, L"ab\n\U0001F600c\nd"},  // a surrogate pair stays whole
      {L"abc", 0, L"a\nb\nc"},  // nothing fits: one character a line, none lost
      {L"", 5, L""},
      {L"\\\\", 1, L"\\\n\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(win32::BreakLongLines(c.text, Width(c.width)), c.broken) << "width " << c.width;
}

}  // namespace
