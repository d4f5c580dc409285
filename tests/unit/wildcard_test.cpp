// The one file name matcher that both file services list with.
#include <gtest/gtest.h>

#include <string_view>

#include "core/files/Ascii.h"
#include "core/files/Wildcard.h"

namespace {

constexpr auto NoCase = files::ascii::SameLetterNoCase;

TEST(Wildcard, MatchesAsTheSystemsListingsDo) {
  struct Case {
    std::string_view pattern, name;
    bool matches;
  };
  const Case cases[] = {
      {"*.ref", "A.REF", true},
      {"*.ref", "a.refx", false},
      {"*.ref", "a.ref.ref", true},       // "*" gives back what the end needs
      {"*.*", "noext", true},             // every name, as the system's own lists
      {"*", "", true},
      {"?.txt", "c.txt", true},
      {"?.txt", ".txt", false},           // "?" is one character, never none
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"Sorvane6*.ace", "Sorvane6y.ace", true},
      {"***", "x", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files::WildcardMatch(c.pattern, c.name, NoCase), c.matches) << c.pattern << " / " << c.name;
}

TEST(Wildcard, LettersCompareByTheRuleGiven) {
  auto exact = [](wchar_t a, wchar_t b) { return a == b; };
  EXPECT_FALSE(files::WildcardMatch(std::wstring_view(L"*.REF"), std::wstring_view(L"a.ref"), exact));
  EXPECT_TRUE(files::WildcardMatch(std::wstring_view(L"*.REF"), std::wstring_view(L"a.REF"), exact));
}

}  // namespace
