// A file checked through its handle: nothing written through a link to somewhere else.
#include "core/win32/files/Unlinked.h"

#include <optional>
#include <string_view>

#include "core/win32/Buffer.h"
#include "core/win32/Handles.h"
#include "core/win32/SystemError.h"

namespace win32 {

namespace {

std::optional<std::wstring> FinalPathOf(HANDLE handle) {
  return FillBuffer([&](wchar_t* out, DWORD size) {
    return GetFinalPathNameByHandleW(handle, out, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
}

}  // namespace

bool IsAtItsName(HANDLE handle, const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L'\\');
  if (cut == std::wstring::npos) return false;
  UniqueHandle folder(CreateFileW(path.substr(0, cut + 1).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.IsValid()) return false;
  std::optional<std::wstring> folderPath = FinalPathOf(folder.Get()), own = FinalPathOf(handle);
  if (!folderPath || !own) return false;
  if (folderPath->empty() || folderPath->back() != L'\\') *folderPath += L'\\';
  // The final name may differ from the one asked for in case only.
  const std::wstring expected = *folderPath + path.substr(cut + 1);
  return CompareStringOrdinal(own->c_str(), static_cast<int>(own->size()), expected.c_str(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

files::Status CheckUnlinked(HANDLE file, const std::wstring& path) {
  const files::Error linked = ErrorFromCode("CreateFileW", files::codes::kLinkRefused);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return LastError("GetFileInformationByHandle");
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || info.nNumberOfLinks != 1)
    return linked;
  if (!IsAtItsName(file, path)) return linked;
  return std::nullopt;
}

}  // namespace win32
