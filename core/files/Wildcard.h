// File name patterns as the system's listings take them: "*" for any run of characters, "?" for any one.
#pragma once

#include <cstddef>
#include <string_view>

namespace files {

// Whether `name` matches `pattern`, with letters compared by `same`, so that each
// platform keeps its own rule for case. "*" and "*.*" take every name, one without
// a dot too, as the system's listings do.
template <class Char, class Same>
bool WildcardMatch(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name, Same same) {
  constexpr Char kAny = static_cast<Char>('*'), kOne = static_cast<Char>('?'), kDot = static_cast<Char>('.');
  if ((pattern.size() == 1 && pattern[0] == kAny) ||
      (pattern.size() == 3 && pattern[0] == kAny && pattern[1] == kDot && pattern[2] == kAny))
    return true;
  // A mismatch goes back to the last "*" and lets it take one character more.
  constexpr std::size_t kNone = std::basic_string_view<Char>::npos;
  std::size_t p = 0, n = 0, star = kNone, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == kAny) {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == kOne || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != kNone) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == kAny) ++p;
  return p == pattern.size();
}

}  // namespace files
