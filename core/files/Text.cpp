// Byte-order marks, UTF-16 and Windows-1252 to UTF-8, and line splitting.
#include "core/files/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace files {

namespace {

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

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

// The range the second byte of a sequence must fall in, by lead byte, so that
// overlong forms, surrogates and code points past U+10FFFF are all refused.
struct Lead {
  int length;  // 0: not a lead byte
  unsigned char low, high;
};

constexpr Lead ClassifyLead(unsigned char c) {
  if (c < 0x80) return {1, 0, 0};
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Keeps valid UTF-8 as it is and turns each maximal ill-formed part into one
// U+FFFD, as Unicode recommends.
std::string SanitiseUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    auto c = static_cast<unsigned char>(in[i]);
    Lead lead = ClassifyLead(c);
    if (lead.length == 1) {
      out += in[i++];
      continue;
    }
    std::size_t k = 1;
    if (lead.length > 0) {
      for (; k < static_cast<std::size_t>(lead.length) && i + k < in.size(); ++k) {
        auto cc = static_cast<unsigned char>(in[i + k]);
        unsigned char low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
        if (cc < low || cc > high) break;
      }
      if (k == static_cast<std::size_t>(lead.length)) {
        out.append(in.substr(i, k));
        i += k;
        continue;
      }
    }
    AppendUtf8(out, 0xFFFD);
    i += k;
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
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
      AppendUtf8(out, u ? u : b);  // unassigned bytes map to the C1 control, as Windows does
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string DecodeText(std::string_view bytes,
                       const std::function<std::string(const std::string&)>& ansi) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return SanitiseUtf8(bytes.substr(3));
  bool littleEndian = bytes.substr(0, 2) == "\xFF\xFE";
  if (littleEndian || bytes.substr(0, 2) == "\xFE\xFF") {
    std::string_view body = bytes.substr(2);
    std::string out = Utf16ToUtf8(ReadUtf16(body, !littleEndian));
    if (body.size() % 2 != 0) AppendUtf8(out, 0xFFFD);  // a file cut in the middle of a unit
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
