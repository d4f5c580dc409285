// UTF-8 in the model, UTF-16 at the Win32 boundary: the one pair of conversions.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace win32
