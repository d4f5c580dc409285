// ASCII letters without the C library's locale: case, comparisons that ignore it,
// prefixes and suffixes, and the UTF-8 byte-order mark that text files may start with.
#pragma once

#include <string>
#include <string_view>

namespace files::ascii {

constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }

// Only A..Z and a..z change; every other byte, UTF-8's included, stays as it is.
constexpr char Upper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Upper(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

inline std::string Lower(std::string s) {
  for (char& c : s) c = Lower(c);
  return s;
}

constexpr bool SameLetterNoCase(char a, char b) { return Lower(a) == Lower(b); }

constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameLetterNoCase(a[i], b[i])) return false;
  return true;
}

// An order that ignores case: byte by byte after lower-casing, a prefix first.
constexpr bool LessNoCase(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    auto x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr bool StartsWithByteOrderMark(std::string_view text) { return text.starts_with(kByteOrderMark); }

// The text past a leading UTF-8 byte-order mark; the text itself when it has none.
constexpr std::string_view WithoutByteOrderMark(std::string_view text) {
  return StartsWithByteOrderMark(text) ? text.substr(kByteOrderMark.size()) : text;
}

}  // namespace files::ascii
