// The one loop around calls that fill a buffer: each way the system reports a short buffer, on real calls too.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/win32/Buffer.h"

namespace {

// How a call answers a short buffer.
enum class Short { NeedsWithNull, NeedsWithoutNull, CutsShort };

// A call that writes `text` as the system's functions of that kind do, and counts its calls.
struct FakeCall {
  std::wstring text;
  Short way;
  int calls = 0;
  DWORD operator()(wchar_t* out, DWORD size) {
    ++calls;
    const DWORD length = static_cast<DWORD>(text.size());
    if (length < size) {
      text.copy(out, length);
      out[length] = L'\0';
      return length;
    }
    switch (way) {
      case Short::NeedsWithNull: return length + 1;
      case Short::NeedsWithoutNull: return length;
      case Short::CutsShort:
        text.copy(out, size);
        return size;
    }
    return 0;
  }
};

TEST(FillBuffer, EveryWayOfReportingAShortBufferEndsWithTheWholeText) {
  struct Case {
    const char* name;
    Short way;
    std::size_t length;
    int mostCalls;
  };
  const std::vector<Case> cases = {
      {"fits the first buffer", Short::NeedsWithNull, 10, 1},
      {"one short of the first buffer", Short::NeedsWithNull, MAX_PATH - 1, 1},
      {"as long as the first buffer", Short::NeedsWithNull, MAX_PATH, 2},
      {"needs the size with its null", Short::NeedsWithNull, 5000, 2},
      {"needs the size without its null", Short::NeedsWithoutNull, 5000, 2},
      {"as long as the buffer, said without its null", Short::NeedsWithoutNull, MAX_PATH, 2},
      {"cut short, the longest path", Short::CutsShort, 32767, 8},
      {"cut short at the first buffer's size", Short::CutsShort, MAX_PATH, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring text;
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
    FakeCall call{text, c.way};
    std::optional<std::wstring> got = win32::FillBuffer([&](wchar_t* out, DWORD size) { return call(out, size); });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, text);
    EXPECT_LE(call.calls, c.mostCalls);
  }
}

TEST(FillBuffer, AFailureIsNoTextAndKeepsTheSystemsCode) {
  int calls = 0;
  std::optional<std::wstring> got = win32::FillBuffer([&](wchar_t*, DWORD) -> DWORD {
    ++calls;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  });
  EXPECT_FALSE(got.has_value());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(calls, 1);
}

// A start of one character makes the system's own calls go round the loop.
TEST(FillBuffer, TheSystemsCallsFromABufferTooSmall) {
  wchar_t expected[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, expected);
  ASSERT_GT(n, 1u);
  EXPECT_EQ(win32::FillBuffer([](wchar_t* out, DWORD size) { return GetTempPathW(size, out); }, 1),
            std::wstring(expected, n));
  n = GetModuleFileNameW(nullptr, expected, MAX_PATH + 1);
  ASSERT_GT(n, 1u);
  EXPECT_EQ(win32::FillBuffer([](wchar_t* out, DWORD size) { return GetModuleFileNameW(nullptr, out, size); }, 1),
            std::wstring(expected, n));
}

}  // namespace
