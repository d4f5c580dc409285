// Formats log lines by hand, so that no locale changes a digit or a separator.
#include "install/LogText.h"

#include "core/files/Digits.h"

namespace logtext {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0: no overlong form, no
// surrogate (ED A0..BF, as a lone UTF-16 surrogate comes out), nothing past U+10FFFF.
std::size_t SequenceLength(std::string_view s) {
  auto at = [&s](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  auto tail = [&at](std::size_t i) { return (at(i) & 0xC0) == 0x80; };
  const unsigned lead = at(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return tail(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return at(1) >= low && at(1) <= high && tail(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return at(1) >= low && at(1) <= high && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
}

void Escape(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

}  // namespace

std::string QuoteForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = SequenceLength(text.substr(i));
    // A backslash that would read as the start of an escape is an escape itself.
    const bool leadsEscape = c == '\\' && i + 1 < text.size() && text[i + 1] == 'x';
    if (n == 0 || c < 0x20 || c == 0x7F || leadsEscape) {
      Escape(out, c);
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string LogLine(const Timestamp& when, std::string_view text) {
  using files::Padded;
  auto d = [](int value) { return static_cast<std::uint64_t>(value); };
  std::string line = Padded(d(when.year), 4) + "-" + Padded(d(when.month), 2) + "-" + Padded(d(when.day), 2) +
                     " " + Padded(d(when.hour), 2) + ":" + Padded(d(when.minute), 2) + ":" +
                     Padded(d(when.second), 2) + "." + Padded(d(when.millisecond), 3);
  line += "  ";
  line += QuoteForLog(text);
  line += "\r\n";
  return line;
}

}  // namespace logtext
