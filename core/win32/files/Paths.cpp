// Full and extended paths for the file APIs.
#include "core/win32/files/Paths.h"

#include "core/win32/Buffer.h"
#include "core/win32/Strings.h"

namespace win32::paths {

namespace {

bool StartsWith(std::wstring_view s, std::wstring_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Past "server\share" from `pos` on.
std::size_t PastServerAndShare(std::wstring_view s, std::size_t pos) {
  for (int part = 0; part < 2 && pos < s.size(); ++part) {
    if (part) ++pos;  // the separator between server and share
    while (pos < s.size() && !IsSeparator(s[pos])) ++pos;
  }
  return pos;
}

bool IsDriveRoot(std::wstring_view s, std::size_t pos) {
  return s.size() >= pos + 3 && s[pos + 1] == L':' && IsSeparator(s[pos + 2]);
}

}  // namespace

std::wstring FullPath(const std::wstring& text) {
  if (text.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
  }
  return FillBuffer([&](wchar_t* out, DWORD size) { return GetFullPathNameW(text.c_str(), size, out, nullptr); })
      .value_or(std::wstring());
}

std::wstring ForApi(const std::wstring& full) {
  if (full.size() < MAX_PATH) return full;
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring ApiPath(std::string_view utf8) {
  std::wstring text = Widen(utf8);
  std::wstring full = FullPath(text);
  return full.empty() ? text : ForApi(full);
}

std::size_t RootLength(std::wstring_view s) {
  if (StartsWith(s, L"\\\\?\\UNC\\")) return PastServerAndShare(s, 8);
  if (StartsWith(s, L"\\\\?\\") || StartsWith(s, L"\\\\.\\")) return IsDriveRoot(s, 4) ? 7 : 4;
  if (s.size() >= 2 && IsSeparator(s[0]) && IsSeparator(s[1])) return PastServerAndShare(s, 2);
  if (IsDriveRoot(s, 0)) return 3;
  return 0;
}

std::wstring Join(std::wstring_view folder, std::wstring_view name) {
  std::wstring out(folder);
  if (!out.empty() && !IsSeparator(out.back())) out += L'\\';
  out += name;
  return out;
}

}  // namespace win32::paths
