// Byte-order marks, UTF-16 and Windows-1252 to UTF-8, and line splitting.
#include "core/files/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/files/Ascii.h"
#include "core/files/Utf8.h"

namespace files {

namespace {

using utf8::Append;

// Windows-1252's 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Pairs of bytes as code units; an odd last byte is left to the caller.
std::u16string ReadUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto a = static_cast<unsigned char>(bytes[i]);
    auto b = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return units;
}

// Keeps valid UTF-8 as it is and turns each maximal ill-formed part into one
// U+FFFD, as Unicode recommends.
std::string SanitiseUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    utf8::Sequence next = utf8::Next(in.substr(i), utf8::Form::Strict);
    if (next.valid)
      out.append(in.substr(i, next.length));
    else
      Append(out, utf8::kReplacement);
    i += next.length;
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    utf8::Unit16 next = utf8::Next16(text.data(), text.size(), i);
    Append(out, utf8::IsSurrogate(next.codePoint) ? utf8::kReplacement : next.codePoint);
    i += next.length;
  }
  return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      // Licences are mostly ASCII: copy each run at once.
      std::size_t end = i + 1;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
      out.append(bytes.substr(i, end - i));
      i = end - 1;
    } else if (b < 0xA0) {
      char16_t u = kHigh1252[b - 0x80];
      Append(out, u ? u : b);  // unassigned bytes map to the C1 control, as Windows does
    } else {
      Append(out, b);
    }
  }
  return out;
}

std::string DecodeText(std::string_view bytes,
                       const std::function<std::string(const std::string&)>& ansi) {
  if (ascii::StartsWithByteOrderMark(bytes)) return SanitiseUtf8(ascii::WithoutByteOrderMark(bytes));
  bool littleEndian = bytes.substr(0, 2) == "\xFF\xFE";
  if (littleEndian || bytes.substr(0, 2) == "\xFE\xFF") {
    std::string_view body = bytes.substr(2);
    std::string out = Utf16ToUtf8(ReadUtf16(body, !littleEndian));
    if (body.size() % 2 != 0) Append(out, utf8::kReplacement);  // a file cut in the middle of a unit
    return out;
  }
  return ansi(std::string(bytes));
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // memchr finds each kind of line end fast; a licence runs to megabytes.
  auto find = [end](const char* from, char c) {
    const void* at = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
    return at ? static_cast<const char*>(at) : end;
  };
  const char* start = begin;
  const char* cr = find(start, '\r');
  const char* lf = find(start, '\n');
  while (start < end) {
    if (cr < start) cr = find(start, '\r');
    if (lf < start) lf = find(start, '\n');
    const char* stop = std::min(cr, lf);
    if (stop == end) break;
    lines.emplace_back(start, static_cast<std::size_t>(stop - start));
    start = stop + ((*stop == '\r' && stop + 1 < end && stop[1] == '\n') ? 2 : 1);
  }
  if (start < end) lines.emplace_back(start, static_cast<std::size_t>(end - start));
  return lines;
}

}  // namespace files
