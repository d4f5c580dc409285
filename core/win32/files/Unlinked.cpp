// A file checked through its handle: nothing written through a link to somewhere else.
#include "core/win32/files/Unlinked.h"

#include <optional>
#include <string_view>

#include "core/win32/Buffer.h"
#include "core/win32/Handles.h"
#include "core/win32/SystemError.h"

namespace win32 {

namespace {

// Compares where the system says an open handle really is with the path it was opened from.
// CheckUnlinked first reads attributes and link count from the handle, then IsAtItsName resolves
// the parent folder and appends the last name. FinalPathIs compares the result, and its Untold
// argument decides the answer when a path cannot be had.
std::optional<std::wstring> FinalPathOf(HANDLE handle) {
  return FillBuffer([&](wchar_t* out, DWORD size) {
    return GetFinalPathNameByHandleW(handle, out, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
}

// The path without the \\?\ prefix the system's answers carry: "\\?\UNC\s\x" is "\\s\x".
std::wstring WithoutPrefix(std::wstring path) {
  // The longer prefix is tested first, since it also begins with the shorter one, which would
  // leave "UNC\s\x".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) path.replace(0, 8, L"\\\\");
  else if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
  return path;
}

}  // namespace

bool FinalPathIs(HANDLE handle, const std::wstring& expected, Untold untold) {
  std::optional<std::wstring> named = FinalPathOf(handle);
  if (!named) return untold == Untold::Trust;
  const std::wstring final = WithoutPrefix(std::move(*named)), meant = WithoutPrefix(expected);
  return CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), meant.c_str(),
                              static_cast<int>(meant.size()), TRUE) == CSTR_EQUAL;
}

bool IsAtItsName(HANDLE handle, const std::wstring& path, Untold untold) {
  std::wstring full = path;
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  const std::size_t cut = full.find_last_of(L"\\/");
  // A root has no name to check: "C:\" keeps its separator, so cut is 2 and cut + 1 equals the
  // size, 3.
  if (cut == std::wstring::npos || cut + 1 >= full.size()) return untold == Untold::Trust;
  // Links among the parents are followed here, so only the last name is judged. Backup semantics
  // are needed to open a folder.
  UniqueHandle folder(CreateFileW(full.substr(0, cut + 1).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.IsValid()) return untold == Untold::Trust;
  std::optional<std::wstring> folderPath = FinalPathOf(folder.Get());
  if (!folderPath) return untold == Untold::Trust;
  // A drive root's final path already ends in a separator.
  if (folderPath->empty() || folderPath->back() != L'\\') *folderPath += L'\\';
  // The final name may differ from the one asked for in case only.
  return FinalPathIs(handle, *folderPath + full.substr(cut + 1), untold);
}

files::Status CheckUnlinked(HANDLE file, const std::wstring& path) {
  const files::Error linked = ErrorFromCode("CreateFileW", files::codes::kLinkRefused);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return LastError("GetFileInformationByHandle");
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || info.nNumberOfLinks != 1)
    return linked;
  if (!IsAtItsName(file, path, Untold::Refuse)) return linked;
  return std::nullopt;
}

}  // namespace win32
