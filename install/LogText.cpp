// Formats log lines by hand, so that no locale changes a digit or a separator.
#include "install/LogText.h"

#include "core/files/Digits.h"

namespace logtext {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

std::string QuoteForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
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
