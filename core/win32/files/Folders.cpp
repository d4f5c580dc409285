// Where the wizard runs, which folder a typed text names, and what a folder holds.
#include <algorithm>

#include "core/files/Wildcard.h"
#include "core/win32/Buffer.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Error;
using files::Result;

namespace {

using Names = std::vector<std::wstring>;

bool IsFolder(DWORD attrs) {
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// Case-insensitive in the user's language, as the system's own lists sort;
// names that differ only in case (possible on some file systems) keep an order.
void SortNames(Names& names) {
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(),
                           static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()));
    return r == CSTR_EQUAL ? a < b : r == CSTR_LESS_THAN;
  });
}

bool SameLetter(wchar_t a, wchar_t b) {
  return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// The system also matches a pattern against short 8.3 names ("*.ref" finds
// "a.reference" through "A~1.REF"); the list shows only what the pattern says.
bool MatchesPattern(const std::wstring& pattern, const wchar_t* name) {
  return files::WildcardMatch(std::wstring_view(pattern), std::wstring_view(name), SameLetter);
}

// The folder's entries that `keep` accepts, sorted; a folder that cannot be
// listed (gone, denied) gives the system's error.
template <class Keep>
Result<Names> Entries(const std::string& folder, const std::wstring& pattern, Keep keep) {
  paths::QuietErrors quiet;
  std::wstring full = paths::FullPath(Widen(folder));
  if (full.empty()) return Result<Names>::Fail(LastError("GetFullPathNameW"));
  WIN32_FIND_DATAW data;
  FindHandle find(FindFirstFileExW(paths::ForApi(paths::Join(full, pattern)).c_str(),
                                   FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH));
  Names names;
  if (!find.IsValid()) {
    DWORD code = GetLastError();
    // Nothing matched in a folder that is there (a root has no "." entry).
    if (code == ERROR_FILE_NOT_FOUND && IsFolder(GetFileAttributesW(paths::ForApi(full).c_str())))
      return {names, {}};
    return Result<Names>::Fail(ErrorFromCode("FindFirstFileExW", code));
  }
  do {
    if (keep(data)) names.emplace_back(data.cFileName);
  } while (FindNextFileW(find.Get(), &data));
  if (DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES)
    return Result<Names>::Fail(ErrorFromCode("FindNextFileW", code));
  SortNames(names);
  return {names, {}};
}

std::vector<std::string> Narrowed(const Names& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::wstring& n : names) out.push_back(Narrow(n));
  return out;
}

// Each component after the root as the file system spells it (case, long
// name), so a typed "c:\program files" shows as the folder is named.
std::wstring AsNamed(std::wstring full) {
  std::size_t root = paths::RootLength(full);
  if (root == 3 && full[0] >= L'a' && full[0] <= L'z')
    full[0] = static_cast<wchar_t>(full[0] - L'a' + L'A');
  std::size_t pos = root;
  while (pos < full.size()) {
    if (full[pos] == L'\\') {
      ++pos;
      continue;
    }
    std::size_t end = full.find(L'\\', pos);
    if (end == std::wstring::npos) end = full.size();
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileExW(paths::ForApi(full.substr(0, end)).c_str(), FindExInfoBasic,
                                     &data, FindExSearchNameMatch, nullptr, 0));
    if (find.IsValid()) {
      std::wstring name = data.cFileName;
      full.replace(pos, end - pos, name);
      end = pos + name.size();
    }
    pos = end;
  }
  return full;
}

}  // namespace

std::string Win32Browsing::AppFolder() {
  std::string path = Win32Machine().SelfPath();  // the executable's folder
  std::size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(0, cut);
}

std::string Win32Browsing::CurrentFolder() {
  std::optional<std::wstring> path =
      FillBuffer([](wchar_t* out, DWORD size) { return GetCurrentDirectoryW(size, out); });
  return path ? Narrow(*path) : std::string();
}

std::optional<std::string> Win32Browsing::ResolveFolder(const std::string& text) {
  paths::QuietErrors quiet;
  std::wstring full = paths::FullPath(Widen(text));
  if (full.empty() || !IsFolder(GetFileAttributesW(paths::ForApi(full).c_str())))
    return std::nullopt;
  std::size_t root = paths::RootLength(full);
  while (full.size() > root && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return Narrow(AsNamed(std::move(full)));
}

Result<std::vector<std::string>> Win32Browsing::ListFolders(const std::string& folder) {
  auto found = Entries(folder, L"*", [](const WIN32_FIND_DATAW& d) {
    return (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && wcscmp(d.cFileName, L".") != 0 &&
           wcscmp(d.cFileName, L"..") != 0;
  });
  if (!found.ok()) return Result<std::vector<std::string>>::Fail(found.error);
  return {Narrowed(*found.value), {}};
}

// Hidden and system files stay out, as in the system's own file lists; that
// also keeps the wizard's hidden temporary files out of sight.
Result<std::vector<std::string>> Win32Browsing::ListFiles(const std::string& folder,
                                                       const std::string& pattern) {
  std::wstring wanted = Widen(pattern.empty() ? "*" : pattern);
  auto found = Entries(folder, wanted, [&](const WIN32_FIND_DATAW& d) {
    constexpr DWORD kSkip =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return !(d.dwFileAttributes & kSkip) && MatchesPattern(wanted, d.cFileName);
  });
  if (!found.ok()) return Result<std::vector<std::string>>::Fail(found.error);
  return {Narrowed(*found.value), {}};
}

Result<std::vector<std::string>> Win32FileOperations::ListEveryFile(const std::string& folder) {
  auto found = Entries(folder, L"*", [](const WIN32_FIND_DATAW& d) { return !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY); });
  if (!found.ok()) return Result<std::vector<std::string>>::Fail(found.error);
  return {Narrowed(*found.value), {}};
}

bool Win32FileOperations::FileExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(paths::ApiPath(path).c_str(), GetFileExInfoStandard, &data) &&
         !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileOperations::FolderExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(paths::ApiPath(path).c_str(), GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

Result<std::uint64_t> Win32FileOperations::FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(paths::ApiPath(path).c_str(), GetFileExInfoStandard, &data))
    return Result<std::uint64_t>::Fail(LastError("GetFileAttributesExW"));
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return Result<std::uint64_t>::Fail(ErrorFromCode("GetFileAttributesExW", ERROR_FILE_NOT_FOUND));
  return {(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, {}};
}

Result<std::uint64_t> Win32FileOperations::FreeSpace(const std::string& folder) {
  // The call wants a folder; a share's root only with its trailing separator.
  std::wstring query = paths::ApiPath(folder);
  if (!query.empty() && query.back() != L'\\') query += L'\\';
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(query.c_str(), &available, nullptr, nullptr))
    return Result<std::uint64_t>::Fail(LastError("GetDiskFreeSpaceExW"));
  return {available.QuadPart, {}};
}

}  // namespace win32
