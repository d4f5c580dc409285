// Whole-file reads and the system's ANSI code page.
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Result;

// Another program may have the file open, even for writing: a read shares all.
Result<std::string> Win32Browsing::ReadBytes(const std::string& path) {
  UniqueHandle file(CreateFileW(paths::ApiPath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) return Result<std::string>::Fail(LastError("CreateFileW"));
  std::string bytes;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0)
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  // Reads until the end, so a file that grows or shrinks meanwhile reads whole.
  constexpr DWORD kChunk = 64 * 1024;
  for (;;) {
    std::size_t at = bytes.size();
    bytes.resize(at + kChunk);
    DWORD got = 0;
    if (!ReadFile(file.Get(), bytes.data() + at, kChunk, &got, nullptr))
      return Result<std::string>::Fail(LastError("ReadFile"));
    bytes.resize(at + got);
    if (got == 0) break;
  }
  return {std::move(bytes), {}};
}

std::string Win32Browsing::AnsiToUtf8(const std::string& bytes) {
  if (bytes.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return Narrow(wide);
}

}  // namespace win32
