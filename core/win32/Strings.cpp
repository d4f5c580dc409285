// UTF-8 <-> UTF-16 by hand: the system's converters turn a lone surrogate into U+FFFD.
#include "core/win32/Strings.h"

#include <cstdint>
#include <cstring>

#include "core/files/Utf8.h"

namespace win32 {

namespace {

using files::utf8::Form;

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
    if (s[i] < 0x80) {
      *o++ = s[i++];
      continue;
    }
    // WTF-8, so that a lone surrogate comes back as itself.
    const files::utf8::Sequence next = files::utf8::Next(utf8.substr(i), Form::Wtf8);
    if (char32_t cp = next.codePoint; cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<wchar_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<wchar_t>(cp);
    }
    i += next.length;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  const wchar_t* s = utf16.data();
  const std::size_t n = utf16.size();
  // Measured first, so a large text is not held three times over.
  std::size_t size = 0;
  for (std::size_t i = 0; i < n;) {
    if (i + 4 <= n && FourAscii(s + i)) {
      size += 4;
      i += 4;
      continue;
    }
    const files::utf8::Unit16 next = files::utf8::Next16(s, n, i);
    size += files::utf8::EncodedLength(next.codePoint);
    i += next.length;
  }
  std::string out(size, '\0');
  char* o = out.data();
  for (std::size_t i = 0; i < n;) {
    if (i + 4 <= n && FourAscii(s + i)) {
      for (int k = 0; k < 4; ++k) *o++ = static_cast<char>(s[i + k]);
      i += 4;
      continue;
    }
    const files::utf8::Unit16 next = files::utf8::Next16(s, n, i);
    o = files::utf8::Encode(next.codePoint, o);  // a lone surrogate in its own 3-byte form
    i += next.length;
  }
  return out;
}

}  // namespace win32
