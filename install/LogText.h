// The log's text: each line stamped with its time, with nothing in it that could start a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace logtext {

// A local time of day to the millisecond, as the system clock gives it.
struct Timestamp {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Control characters (bytes below 0x20, and 0x7F) as \xNN, so that a crafted
// path cannot forge a line; every other byte as it is.
std::string QuoteForLog(std::string_view text);

// "YYYY-MM-DD HH:MM:SS.mmm  text" and a CR LF, the text quoted as above.
std::string LogLine(const Timestamp& when, std::string_view text);

}  // namespace logtext
