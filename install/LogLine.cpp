// Formats log lines by hand, so that no locale changes a digit or a separator.
#include "install/LogLine.h"

#include "core/files/Digits.h"
#include "core/files/Hex.h"
#include "core/files/Utf8.h"

namespace logline {

namespace {

void Escape(std::string& out, unsigned char c) {
  out += "\\x";
  files::AppendHex(out, c, 2, files::HexCase::Upper);
}

}  // namespace

std::string QuoteForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const files::utf8::Sequence next = files::utf8::Next(text.substr(i), files::utf8::Form::Strict);
    // A backslash that would read as the start of an escape is an escape itself.
    const bool leadsEscape = c == '\\' && i + 1 < text.size() && text[i + 1] == 'x';
    if (!next.valid || c < 0x20 || c == 0x7F || leadsEscape) {
      Escape(out, c);
      ++i;
    } else {
      out.append(text.substr(i, next.length));
      i += next.length;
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

}  // namespace logline
