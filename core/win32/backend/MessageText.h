// The text of a message box broken into lines that fit the screen, measured by the caller.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace win32 {

// How many leading characters of `line` fit in the width a message line may take.
using FitCount = std::function<std::size_t(std::wstring_view line)>;

// Breaks every line that does not fit after the last "\" or "/" that fits, else
// after the last space, else at the width itself. Every character is kept, and
// a surrogate pair is never split.
std::wstring BreakLongLines(std::wstring_view text, const FitCount& fits);

}  // namespace win32
