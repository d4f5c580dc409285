// How a path from the model reaches a file API: made full once, extended only when long.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace win32::paths {

// GetFullPathNameW: resolves relative parts, "." and "..", doubled and forward
// separators. Empty when the system rejects the text (GetLastError tells why).
std::wstring FullPath(const std::wstring& text);

// The full path as a file API takes it: from MAX_PATH characters on, the
// extended form ("\\?\C:\..." or "\\?\UNC\server\share\..."), which lifts the
// length limit. Only a full path may be extended, since the extended form
// turns off the normalisation that makes a typed path valid.
std::wstring ForApi(const std::wstring& full);

// What every path-taking operation hands to the system: FullPath then ForApi,
// or the text as it is when it cannot be made full, so the API reports why.
std::wstring ApiPath(std::string_view utf8);

// The characters of the root ("C:\", "\\server\share", "\\?\C:\"...), 0 if none.
std::size_t RootLength(std::wstring_view full);

// "folder\name", without doubling a separator the folder already ends with.
std::wstring Join(std::wstring_view folder, std::wstring_view name);

// Touching a drive with no medium must fail quietly, never raise a system
// dialog, whatever error mode the process has.
class QuietErrors {
 public:
  QuietErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;
  ~QuietErrors() { SetThreadErrorMode(old_, nullptr); }

 private:
  DWORD old_ = 0;
};

}  // namespace win32::paths
