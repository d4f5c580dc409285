// UTF-8 in the model, UTF-16 at the Win32 boundary: the one pair of conversions.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// Both sides are generalized: a lone UTF-16 surrogate (a Windows file name may
// hold one) is carried in UTF-8 as its own 3-byte form, so any UTF-16 string
// comes back from Narrow then Widen unit for unit. For valid UTF-16 the UTF-8
// is the standard one.

// Bytes that form no valid sequence become U+FFFD, one for each maximal
// ill-formed part (a sequence cut short counts once), as the system's
// converter does.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace win32
