// Whole-file reads and the system's ANSI code page.
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Result;

// Another program may have the file open, even for writing: a read shares all. A file past the
// limit is refused by its size before anything is read, and one that grows past it while it is
// read stops at limit + 1 bytes: nothing of an oversized file's size is ever allocated.
Result<std::string> Win32Browsing::ReadBytes(const std::string& path, std::size_t limit) {
  UniqueHandle file(CreateFileW(paths::ApiPath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) return Result<std::string>::Fail(LastError("CreateFileW"));
  auto tooLarge = [] { return Result<std::string>::Fail(ErrorFromCode("ReadFile", ERROR_FILE_TOO_LARGE)); };
  std::string bytes;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
    if (static_cast<unsigned long long>(size.QuadPart) > limit) return tooLarge();
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  // Reads until the end, so a file that grows or shrinks meanwhile reads whole.
  constexpr DWORD kChunk = 64 * 1024;
  std::string chunk(kChunk, '\0');
  for (;;) {
    // Near the limit, one byte past it is enough to tell it is exceeded.
    const std::size_t left = limit - bytes.size();
    const DWORD want = left < kChunk ? static_cast<DWORD>(left + 1) : kChunk;
    DWORD got = 0;
    if (!ReadFile(file.Get(), chunk.data(), want, &got, nullptr))
      return Result<std::string>::Fail(LastError("ReadFile"));
    if (got == 0) break;
    if (got > left) return tooLarge();
    bytes.append(chunk.data(), got);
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
