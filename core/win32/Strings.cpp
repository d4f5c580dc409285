// UTF-8 <-> UTF-16 by hand: the system's converters turn a lone surrogate into U+FFFD.
#include "core/win32/Strings.h"

#include <cstdint>
#include <cstring>

namespace win32 {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
bool IsHigh(wchar_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(wchar_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Eight bytes at a time through the ASCII that most text is made of.
bool EightAscii(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

// Four units at a time, likewise.
bool FourAscii(const wchar_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0xFF80FF80FF80FF80ull) == 0;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::wstring out(n, L'\0');  // never more units than bytes
  wchar_t* o = out.data();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && EightAscii(s + i)) {
      for (int k = 0; k < 8; ++k) *o++ = s[i + k];
      i += 8;
      continue;
    }
    unsigned char c = s[i];
    if (c < 0x80) {
      *o++ = c;
      ++i;
      continue;
    }
    // The second byte's range keeps out overlong forms and code points above
    // U+10FFFF; ED A0..BF (surrogates) is allowed on purpose.
    unsigned char second = i + 1 < n ? s[i + 1] : 0;
    if (c >= 0xC2 && c <= 0xDF && IsContinuation(second)) {
      *o++ = static_cast<wchar_t>((c & 0x1F) << 6 | (second & 0x3F));
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF && second >= (c == 0xE0 ? 0xA0 : 0x80) && second <= 0xBF) {
      if (i + 2 < n && IsContinuation(s[i + 2])) {
        *o++ = static_cast<wchar_t>((c & 0x0F) << 12 | (second & 0x3F) << 6 | (s[i + 2] & 0x3F));
        i += 3;
      } else {
        *o++ = kReplacement;
        i += 2;
      }
    } else if (c >= 0xF0 && c <= 0xF4 && second >= (c == 0xF0 ? 0x90 : 0x80) &&
               second <= (c == 0xF4 ? 0x8F : 0xBF)) {
      if (i + 2 >= n || !IsContinuation(s[i + 2])) {
        *o++ = kReplacement;
        i += 2;
      } else if (i + 3 >= n || !IsContinuation(s[i + 3])) {
        *o++ = kReplacement;
        i += 3;
      } else {
        std::uint32_t cp = (c & 0x07u) << 18 | (second & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 |
                           (s[i + 3] & 0x3Fu);
        cp -= 0x10000;
        *o++ = static_cast<wchar_t>(0xD800 + (cp >> 10));
        *o++ = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        i += 4;
      }
    } else {
      *o++ = kReplacement;
      ++i;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  const wchar_t* s = utf16.data();
  const std::size_t n = utf16.size();
  // Measured first, so a large text is not held three times over.
  std::size_t size = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 4 <= n && FourAscii(s + i)) {
      size += 4;
      i += 3;
      continue;
    }
    wchar_t u = s[i];
    if (u < 0x80) {
      size += 1;
    } else if (u < 0x800) {
      size += 2;
    } else if (IsHigh(u) && i + 1 < n && IsLow(s[i + 1])) {
      size += 4;
      ++i;
    } else {
      size += 3;
    }
  }
  std::string out(size, '\0');
  char* o = out.data();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 4 <= n && FourAscii(s + i)) {
      for (int k = 0; k < 4; ++k) *o++ = static_cast<char>(s[i + k]);
      i += 3;
      continue;
    }
    std::uint32_t u = s[i];
    if (u < 0x80) {
      *o++ = static_cast<char>(u);
    } else if (u < 0x800) {
      *o++ = static_cast<char>(0xC0 | u >> 6);
      *o++ = static_cast<char>(0x80 | (u & 0x3F));
    } else if (IsHigh(s[i]) && i + 1 < n && IsLow(s[i + 1])) {
      std::uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (static_cast<std::uint32_t>(s[++i]) - 0xDC00);
      *o++ = static_cast<char>(0xF0 | cp >> 18);
      *o++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      *o++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *o++ = static_cast<char>(0xE0 | u >> 12);
      *o++ = static_cast<char>(0x80 | (u >> 6 & 0x3F));
      *o++ = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

}  // namespace win32
