// UTF-8 read one sequence at a time, strict or WTF-8, and code points written
// as UTF-8; UTF-16 read one code point at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace files::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Strict: the standard's well-formed sequences only. Wtf8: those and the
// 3-byte form of each surrogate code point (ED A0..BF ..), which is how a
// Windows name holding a lone UTF-16 surrogate comes across.
enum class Form { Strict, Wtf8 };

constexpr bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

struct Sequence {
  std::size_t length;  // valid: the whole sequence; not: its maximal ill-formed part, at least 1
  bool valid;
  char32_t codePoint;  // kReplacement when not valid
};

// The sequence at the start of non-empty `text`. A part that is not valid is
// as long as the bytes that could still have begun a valid sequence, so that
// each maximal ill-formed part can stand for one U+FFFD, as Unicode
// recommends; the range of the second byte is what keeps out overlong forms,
// code points past U+10FFFF and, in the strict form, surrogates.
constexpr Sequence Next(std::string_view text, Form form) {
  auto at = [&text](std::size_t i) -> unsigned {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;  // 0 continues nothing
  };
  const unsigned lead = at(0);
  if (lead < 0x80) return {1, true, lead};
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED && form == Form::Strict) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false, kReplacement};
  }
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned c = at(k);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return {k, false, kReplacement};
    cp = cp << 6 | (c & 0x3F);
  }
  return {length, true, cp};
}

constexpr std::size_t EncodedLength(char32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Writes `cp` (up to U+10FFFF; a surrogate takes its WTF-8 form) at `out`
// and returns the byte after it.
constexpr char* Encode(char32_t cp, char* out) {
  switch (EncodedLength(cp)) {
    case 1:
      *out++ = static_cast<char>(cp);
      break;
    case 2:
      *out++ = static_cast<char>(0xC0 | cp >> 6);
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
      break;
    case 3:
      *out++ = static_cast<char>(0xE0 | cp >> 12);
      *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
      break;
    default:
      *out++ = static_cast<char>(0xF0 | cp >> 18);
      *out++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

inline void Append(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(Encode(cp, bytes) - bytes));
}

struct Unit16 {
  char32_t codePoint;  // a lone surrogate as itself
  std::size_t length;  // 2 for a pair, else 1
};

// The code point at `i < n` of UTF-16 text (char16_t, or wchar_t on Windows).
template <class Char>
constexpr Unit16 Next16(const Char* text, std::size_t n, std::size_t i) {
  const char32_t u = static_cast<char32_t>(text[i]);
  if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
    const char32_t next = static_cast<char32_t>(text[i + 1]);
    if (next >= 0xDC00 && next <= 0xDFFF) return {0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00), 2};
  }
  return {u, 1};
}

}  // namespace files::utf8
