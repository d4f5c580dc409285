// The UTF-8 <-> UTF-16 pair: lone surrogates round-trip, and valid text converts as the system does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/win32/Strings.h"

namespace {

using namespace std::string_literals;

// The system's converters: what Widen and Narrow must match for valid text.
std::wstring SystemWiden(const std::string& s) {
  std::wstring out(s.size(), L'\0');
  out.resize(MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(),
                                 static_cast<int>(out.size())));
  return out;
}

std::string SystemNarrow(const std::wstring& w) {
  std::string out(w.size() * 3, '\0');
  out.resize(WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(),
                                 static_cast<int>(out.size()), nullptr, nullptr));
  return out;
}

TEST(Strings, AnyUtf16RoundTrips) {
  struct Case {
    const char* name;
    std::wstring text;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"empty", L"", ""},
      {"ASCII", L"C:\\Route", "C:\\Route"},
      {"two-byte", L"\u00F1", "\xC3\xB1"},
      {"three-byte", L"\u20AC", "\xE2\x82\xAC"},
      {"a pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"lone high in a path", L"C:\\a\xD800" L"b", "C:\\a\xED\xA0\x80" "b"},
      {"lone high at the end", L"x\xDBFF", "x\xED\xAF\xBF"},
      {"lone low", L"\xDC00", "\xED\xB0\x80"},
      {"low then high", L"\xDFFF\xD800", "\xED\xBF\xBF\xED\xA0\x80"},
      {"high, then a pair", L"\xD800\xD83D\xDE00", "\xED\xA0\x80\xF0\x9F\x98\x80"},
      {"a NUL inside", L"a\0b"s, "a\0b"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win32::Narrow(c.text), c.utf8);
    EXPECT_EQ(win32::Widen(c.utf8), c.text);
  }
}

TEST(Strings, EveryUnitAndEveryCodePointAsTheSystemConvertsThem) {
  // Every 16-bit unit alone, between letters: lone surrogates included, they all come back.
  std::wstring units;
  for (unsigned u = 1; u <= 0xFFFF; ++u) {
    units += static_cast<wchar_t>(u);
    units += L'.';
  }
  EXPECT_EQ(win32::Widen(win32::Narrow(units)), units);

  // Every code point, as valid UTF-16: the same bytes and units as the system's.
  std::wstring valid;
  for (unsigned cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      valid += static_cast<wchar_t>(cp);
    } else {
      valid += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      valid += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  std::string utf8 = SystemNarrow(valid);
  EXPECT_TRUE(win32::Narrow(valid) == utf8);
  EXPECT_TRUE(win32::Widen(utf8) == SystemWiden(utf8));
  EXPECT_TRUE(win32::Widen(utf8) == valid);
}

TEST(Strings, InvalidUtf8GivesOneReplacementPerBadPart) {
  constexpr wchar_t R = 0xFFFD;
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring expected;
  };
  const std::vector<Case> cases = {
      {"lone continuation", "a\x80" "b", {L'a', R, L'b'}},
      {"two continuations", "\x80\xBF", {R, R}},
      {"overlong NUL", "\xC0\x80", {R, R}},
      {"byte FF", "\xFF", {R}},
      {"lead F5", "\xF5\x80", {R, R}},
      {"cut short at the end", "\xE2\x82", {R}},
      {"cut short before a letter", "\xE2\x82" "A", {R, L'A'}},
      {"two-byte lead at the end", "x\xC3", {L'x', R}},
      {"four-byte cut short", "\xF0\x9F\x98" "A", {R, L'A'}},
      {"four-byte cut after two", "\xF0\x9F", {R}},
      {"overlong three bytes", "\xE0\x80\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"cut-short surrogate", "\xED\xA0", {R}},
      {"ASCII on both sides of a run of eight", "abcdefgh\xFFijklmnop", L"abcdefgh\xFFFDijklmnop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win32::Widen(c.bytes), c.expected);
  }
  // Where the system's converter follows the same rule, the same result.
  for (const char* bytes : {"a\x80" "b", "\xC0\x80", "\xFF", "\xE2\x82", "\xE2\x82" "A", "x\xC3",
                            "\xF0\x9F\x98" "A"})
    EXPECT_EQ(win32::Widen(bytes), SystemWiden(bytes)) << bytes;
}

}  // namespace
