// FormatMessageW, trimmed, as UTF-8.
#include "core/win32/SystemError.h"

#include "core/win32/Strings.h"

namespace win32 {

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  // ALLOCATE_BUFFER makes the system store a new buffer's address through this argument, hence the
  // cast; IGNORE_INSERTS leaves %1-style inserts alone, as no arguments are passed.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  // Without system text the code is shown in unsigned decimal: 0xE0000001 gives "Error
  // 3758096385."
  if (text.empty()) return "Error " + std::to_string(code) + ".";
  return Narrow(text);
}

files::Error ErrorFromCode(const char* api, DWORD code) {
  return files::Error{api, code, SystemMessage(code)};
}

// The code is read before SystemMessage runs, whose own calls may overwrite it.
files::Error LastError(const char* api) { return ErrorFromCode(api, GetLastError()); }

}  // namespace win32
