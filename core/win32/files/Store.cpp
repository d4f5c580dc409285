// The install record's store outside the route: the route's key, the store's folder and its files.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "core/win32/Buffer.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/SystemLibrary.h"
#include "core/win32/files/Output.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/ReadBack.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Result;
using files::Status;

namespace {

constexpr wchar_t kStoreName[] = L"Pack Maruvel Sorvane 6";

// Full control for SYSTEM and Administrators, read and execute for Users, all
// inherited by what is made inside; protected, so that %ProgramData%'s own
// entries (which let Users create files) do not reach it. Owned by Administrators.
constexpr wchar_t kStoreSecurity[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)";

bool StartsWith(std::wstring_view s, std::wstring_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A security descriptor made from SDDL, freed with LocalFree.
class SecurityDescriptor {
 public:
  SecurityDescriptor() = default;
  SecurityDescriptor(const SecurityDescriptor&) = delete;
  SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;
  ~SecurityDescriptor() {
    if (sd_) LocalFree(sd_);
  }
  Status Make(const wchar_t* sddl) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd_, nullptr))
      return LastError("ConvertStringSecurityDescriptorToSecurityDescriptorW");
    return std::nullopt;
  }
  PSECURITY_DESCRIPTOR Get() const { return sd_; }

 private:
  PSECURITY_DESCRIPTOR sd_ = nullptr;
};

// The known folder's path, as the shell gives it. shell32 and ole32 are loaded
// on first use, as COM is (Com.h), so a start-up that never asks does not pay for them.
Result<std::wstring> KnownFolder(REFKNOWNFOLDERID id) {
  static const auto get = Lookup<decltype(&SHGetKnownFolderPath)>(LoadSystemLibrary(L"shell32.dll"),
                                                                  "SHGetKnownFolderPath");
  static const auto release =
      Lookup<decltype(&CoTaskMemFree)>(LoadSystemLibrary(L"ole32.dll"), "CoTaskMemFree");
  if (!get || !release)
    return Result<std::wstring>::Fail(ErrorFromCode("GetProcAddress", ERROR_PROC_NOT_FOUND));
  wchar_t* path = nullptr;
  HRESULT hr = get(id, 0, nullptr, &path);
  std::wstring out = SUCCEEDED(hr) && path ? path : L"";
  release(path);
  if (FAILED(hr)) return Result<std::wstring>::Fail(ErrorFromCode("SHGetKnownFolderPath", hr));
  return {std::move(out), {}};
}

// The store's folder was there before this run, and a standard user may make
// folders in %ProgramData%: it is taken only as a real folder (not a link to
// elsewhere, whose target would get the rights), and given the store's owner
// and rights through the handle that checked it.
Status SecureExisting(const std::wstring& path, PSECURITY_DESCRIPTOR security) {
  UniqueHandle folder(
      CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.IsValid()) return LastError("CreateFileW");
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder.Get(), &info))
    return LastError("GetFileInformationByHandle");
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return ErrorFromCode("CreateDirectoryW", ERROR_ALREADY_EXISTS);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(security, &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted))
    return LastError("GetSecurityDescriptorDacl");
  DWORD code = SetSecurityInfo(
      folder.Get(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      owner, nullptr, dacl, nullptr);
  if (code != ERROR_SUCCESS) return ErrorFromCode("SetSecurityInfo", code);
  return std::nullopt;
}

bool IsFolder(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// One level; a folder already there is fine, a file in its place is not.
Status CreateFolder(const std::wstring& target) {
  if (CreateDirectoryW(target.c_str(), nullptr)) return std::nullopt;
  files::Error error = LastError("CreateDirectoryW");
  if (error.code == ERROR_ALREADY_EXISTS && IsFolder(target)) return std::nullopt;
  return error;
}

}  // namespace

Result<std::string> Win32Files::FinalPath(const std::string& folder) {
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

Result<std::string> Win32Files::FolderKey(const std::string& folder) {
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

bool Win32Files::Elevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  UniqueHandle token(raw);
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

Result<std::string> Win32Files::StoreFolder(bool make) {
  using R = Result<std::string>;
  const bool machine = Elevated();
  Result<std::wstring> base = KnownFolder(machine ? FOLDERID_ProgramData : FOLDERID_LocalAppData);
  if (!base.ok()) return R::Fail(base.error);
  std::wstring folder = paths::Join(*base.value, kStoreName);
  std::wstring target = paths::ForApi(folder);
  if (!make) return {Narrow(folder), {}};
  if (!machine) {
    if (Status made = CreateFolder(target)) return R::Fail(*made);
    return {Narrow(folder), {}};
  }
  SecurityDescriptor security;
  if (Status made = security.Make(kStoreSecurity)) return R::Fail(*made);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, security.Get(), FALSE};
  if (!CreateDirectoryW(target.c_str(), &attributes)) {
    files::Error error = LastError("CreateDirectoryW");
    if (error.code != ERROR_ALREADY_EXISTS) return R::Fail(std::move(error));
    if (Status secured = SecureExisting(target, security.Get())) return R::Fail(*secured);
  }
  return {Narrow(folder), {}};
}

Status Win32Files::MakeFolder(const std::string& path) {
  return CreateFolder(paths::ApiPath(path));
}

Status Win32Files::RemoveFolder(const std::string& path) {
  if (RemoveDirectoryW(paths::ApiPath(path).c_str())) return std::nullopt;
  files::Error error = LastError("RemoveDirectoryW");
  if (error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND) return std::nullopt;
  return error;
}

Status Win32Files::WriteWhole(const std::string& path, std::string_view bytes) {
  return WriteResultFile(path, bytes);
}

Status Win32Files::FlushFile(const std::string& path) {
  UniqueHandle file(CreateFileW(paths::ApiPath(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.IsValid()) return LastError("CreateFileW");
  if (!FlushFileBuffers(file.Get())) return LastError("FlushFileBuffers");
  return std::nullopt;
}

files::Moment Win32Files::Now() {
  FILETIME utc;
  GetSystemTimeAsFileTime(&utc);
  const std::uint64_t ticks = (static_cast<std::uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
  constexpr std::uint64_t kTicksPerSecond = 10000000, kUnixEpoch = 11644473600ull;
  files::Moment now;
  now.utcSeconds = static_cast<std::int64_t>(ticks / kTicksPerSecond - kUnixEpoch);
  FILETIME local;
  SYSTEMTIME t;
  if (FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, &t)) {
    now.year = t.wYear;
    now.month = t.wMonth;
    now.day = t.wDay;
    now.hour = t.wHour;
    now.minute = t.wMinute;
    now.second = t.wSecond;
  }
  return now;
}

Result<files::Digest> Win32Files::HashFile(const std::string& path) {
  return HashFileUnbuffered(path);
}

}  // namespace win32
