// Formats log lines by hand, so that no locale changes a digit or a separator.
#include "install/LogText.h"

namespace logtext {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// `value` in exactly `digits` decimal digits (the clock's fields always fit).
void AppendDigits(std::string& out, int value, int digits) {
  char buffer[8];
  for (int i = digits - 1; i >= 0; --i, value /= 10) buffer[i] = static_cast<char>('0' + value % 10);
  out.append(buffer, static_cast<std::size_t>(digits));
}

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
  std::string line;
  line.reserve(text.size() + 27);
  AppendDigits(line, when.year, 4);
  line += '-';
  AppendDigits(line, when.month, 2);
  line += '-';
  AppendDigits(line, when.day, 2);
  line += ' ';
  AppendDigits(line, when.hour, 2);
  line += ':';
  AppendDigits(line, when.minute, 2);
  line += ':';
  AppendDigits(line, when.second, 2);
  line += '.';
  AppendDigits(line, when.millisecond, 3);
  line += "  ";
  line += QuoteForLog(text);
  line += "\r\n";
  return line;
}

}  // namespace logtext
