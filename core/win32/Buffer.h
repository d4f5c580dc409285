// Win32 calls that fill a buffer of the caller's size and report the size they need when it is short.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace win32 {

// The text that `call(buffer, size)` writes, or nullopt when it fails (GetLastError
// says why). The call returns what such functions return: 0 on failure, the length
// written (without the null) when it fits, and otherwise the size it needs, or, for
// one that only cuts the text short, `size` itself. The buffer then grows (to the
// size needed and one more, or twice as large) and the call is made again.
template <class Call>
std::optional<std::wstring> FillBuffer(Call call, std::size_t first = MAX_PATH) {
  std::wstring text(first, L'\0');
  for (;;) {
    const std::size_t n = call(text.data(), static_cast<DWORD>(text.size()));
    if (n == 0) return std::nullopt;
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(n > text.size() ? n + 1 : text.size() * 2);
  }
}

}  // namespace win32
