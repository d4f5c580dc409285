// The file operations a transaction is made of: a folder's final path and key, folders made and
// removed, whole writes, flushes, and hashes past the system's cache.
#include <windows.h>

#include "core/win32/Buffer.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Output.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/ReadBack.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Result;
using files::Status;

namespace {

bool StartsWith(std::wstring_view s, std::wstring_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool IsFolder(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// One level; a folder already there is fine, a file in its place is not.
Status CreateFolder(const std::wstring& target) {
  if (CreateDirectoryW(target.c_str(), nullptr)) return std::nullopt;
  files::Error error = LastError("CreateDirectoryW");
  if (error.code == ERROR_ALREADY_EXISTS && IsFolder(target)) return std::nullopt;
  return error;
}

Result<std::string> Win32FileOperations::FinalPath(const std::string& folder) {
  using R = Result<std::string>;
  paths::QuietErrors quiet;
  UniqueHandle handle(CreateFileW(paths::ApiPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.IsValid()) return R::Fail(LastError("CreateFileW"));
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle.Get(), &info))
    return R::Fail(LastError("GetFileInformationByHandle"));
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return R::Fail(ErrorFromCode("CreateFileW", ERROR_DIRECTORY));

  std::optional<std::wstring> named = FillBuffer([&](wchar_t* out, DWORD size) {
    return GetFinalPathNameByHandleW(handle.Get(), out, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  std::wstring path;
  if (named) {
    path = std::move(*named);
  } else {
    // Wine's answer stops at MAX_PATH: past it the full path is the key.
    path = paths::FullPath(Widen(folder));
    if (path.empty()) return R::Fail(LastError("GetFinalPathNameByHandleW"));
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  }
  if (StartsWith(path, L"\\\\?\\UNC\\"))
    path.replace(0, 8, L"\\\\");
  else if (StartsWith(path, L"\\\\?\\"))
    path.erase(0, 4);
  return {Narrow(path), {}};
}

Result<std::string> Win32FileOperations::FolderKey(const std::string& folder) {
  using R = Result<std::string>;
  Result<std::string> final = FinalPath(folder);
  if (!final.ok()) return final;
  std::wstring path = Widen(*final.value);
  if (!path.empty()) {
    std::wstring upper(path.size(), L'\0');
    int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.data(),
                          static_cast<int>(path.size()), upper.data(),
                          static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (n <= 0) return R::Fail(LastError("LCMapStringEx"));
    upper.resize(static_cast<std::size_t>(n));
    path = std::move(upper);
  }
  return {Narrow(path), {}};
}

Status Win32FileOperations::MakeFolder(const std::string& path) {
  return CreateFolder(paths::ApiPath(path));
}

Status Win32FileOperations::RemoveFolder(const std::string& path) {
  if (RemoveDirectoryW(paths::ApiPath(path).c_str())) return std::nullopt;
  files::Error error = LastError("RemoveDirectoryW");
  if (error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND) return std::nullopt;
  return error;
}

Status Win32FileOperations::WriteWhole(const std::string& path, std::string_view bytes, files::FolderRights rights) {
  return WriteResultFile(path, bytes, rights);
}

Status Win32FileOperations::FlushFile(const std::string& path) {
  UniqueHandle file(CreateFileW(paths::ApiPath(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.IsValid()) return LastError("CreateFileW");
  if (!FlushFileBuffers(file.Get())) return LastError("FlushFileBuffers");
  return std::nullopt;
}

Result<files::Digest> Win32FileOperations::HashFile(const std::string& path) {
  return HashFileUnbuffered(path);
}

}  // namespace win32
