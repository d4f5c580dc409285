// The log's text: each line stamped with its time, with nothing in it that could start a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace logline {

// A local time of day to the millisecond, as the system clock gives it.
struct Timestamp {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Control characters (bytes below 0x20, and 0x7F) as \xNN, so that a crafted path cannot forge a
// line; so too each byte that is not part of well-formed UTF-8 (a lone surrogate), so the log stays
// UTF-8, and a "\" that stands before an "x", so that "\xNN" always means an escape. Read back, a
// "\x" and two hex digits are that byte and everything else is itself: each line is one text.
std::string QuoteForLog(std::string_view text);

// "YYYY-MM-DD HH:MM:SS.mmm  text" and a CR LF, the text quoted as above.
std::string LogLine(const Timestamp& when, std::string_view text);

}  // namespace logline
