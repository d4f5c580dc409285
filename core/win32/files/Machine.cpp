// The machine's side of the file services: elevation, known folders, folders with rights of their
// own, and the clock.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/SystemLibrary.h"
#include "core/win32/files/NewFile.h"
#include "core/win32/files/OwnOnly.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Rights.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Result;
using files::Status;

namespace {

// The known folder's path, as the shell gives it. shell32 and ole32 are loaded
// on first use, so that a start-up that never asks does not pay for them.
struct KnownFolderApi {
  decltype(&SHGetKnownFolderPath) get =
      Lookup<decltype(&SHGetKnownFolderPath)>(LoadSystemLibrary(L"shell32.dll"), "SHGetKnownFolderPath");
  decltype(&CoTaskMemFree) release = Lookup<decltype(&CoTaskMemFree)>(LoadSystemLibrary(L"ole32.dll"), "CoTaskMemFree");
};

const KnownFolderApi& KnownFolders() {
  static const KnownFolderApi api;
  return api;
}

Result<std::wstring> KnownFolder(REFKNOWNFOLDERID id) {
  const auto get = KnownFolders().get;
  const auto release = KnownFolders().release;
  if (!get || !release)
    return Result<std::wstring>::Fail(ErrorFromCode("GetProcAddress", ERROR_PROC_NOT_FOUND));
  wchar_t* path = nullptr;
  HRESULT hr = get(id, 0, nullptr, &path);
  std::wstring out = SUCCEEDED(hr) && path ? path : L"";
  release(path);
  if (FAILED(hr)) return Result<std::wstring>::Fail(ErrorFromCode("SHGetKnownFolderPath", hr));
  return {std::move(out), {}};
}

// The rights that change a file or folder, or what it holds, or who may.
constexpr ACCESS_MASK kWriting = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                 FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                 GENERIC_ALL | MAXIMUM_ALLOWED;

// The account this process runs as, as a TOKEN_USER; empty when the system does not say.
std::string RunningAccount() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (!size || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  return buffer;
}

// Whether the file system keeps the owner a new file is given, asked once of a new file in
// %ProgramData% made owned by the administrators: Windows keeps it, Wine reports every file as the
// Wine user's. Where the probe cannot be made, owners are taken as kept (the stricter reading).
bool OwnersKept() {
  static const bool kept = [] {
    Result<std::wstring> data = KnownFolder(FOLDERID_ProgramData);
    Rights rights;
    if (!data.ok() || rights.Make(files::FolderRights::AdministratorsChange, false)) return true;
    for (int attempt = 1; attempt <= kMaxTemporaryTries; ++attempt) {
      const std::wstring probe = paths::ApiPath(TemporaryBeside(Narrow(*data.value) + "\\owner", attempt));
      UniqueHandle file(CreateFileW(probe.c_str(), READ_CONTROL | DELETE, 0, rights.Attributes(), CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
      if (!file.IsValid()) {
        if (GetLastError() != ERROR_FILE_EXISTS) return true;
        continue;
      }
      PSID owner = nullptr;
      PSECURITY_DESCRIPTOR security = nullptr;
      if (GetSecurityInfo(file.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &security) != ERROR_SUCCESS)
        return true;
      const bool same = owner && IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
      LocalFree(security);
      return same;
    }
    return true;
  }();
  return kept;
}

}  // namespace

void PrepareKnownFolders() { KnownFolders(); }

bool Win32Machine::Elevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  UniqueHandle token(raw);
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

Result<std::string> Win32Machine::KnownFolderPath(files::KnownFolder which) {
  using R = Result<std::string>;
  Result<std::wstring> path =
      KnownFolder(which == files::KnownFolder::ProgramData ? FOLDERID_ProgramData : FOLDERID_LocalAppData);
  if (!path.ok()) return R::Fail(path.error);
  return {Narrow(*path.value), {}};
}

Status Win32Machine::MakeFolderWithRights(const std::string& path, files::FolderRights rights) {
  std::wstring target = paths::ApiPath(path);
  if (rights == files::FolderRights::Inherited) return CreateFolder(target);
  Rights security;
  if (Status made = security.Make(rights, true)) return made;
  if (CreateDirectoryW(target.c_str(), security.Attributes())) return std::nullopt;
  files::Error error = LastError("CreateDirectoryW");
  // One already there is not taken over, which would trust what it holds: RunsOwn judges it.
  DWORD attrs = GetFileAttributesW(target.c_str());
  if (error.code == ERROR_ALREADY_EXISTS && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return error;
}

Result<bool> Win32Machine::RunsOwn(const std::string& path) {
  using R = Result<bool>;
  UniqueHandle place(CreateFileW(paths::ApiPath(path).c_str(), READ_CONTROL,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!place.IsValid()) return R::Fail(LastError("CreateFileW"));
  std::string user = RunningAccount();
  if (user.empty()) return R::Fail(LastError("GetTokenInformation"));
  const PSID self = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  DWORD code = GetSecurityInfo(place.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                               &owner, nullptr, &dacl, nullptr, &security);
  if (code != ERROR_SUCCESS) return R::Fail(ErrorFromCode("GetSecurityInfo", code));
  // An elevated run's own account is also an administrator's non-elevated one, which may plant
  // files owned by it: only where owners are not kept (Wine) is it taken, as nothing else shows.
  const bool selfCounts = !Elevated() || !OwnersKept();
  auto own = [&](PSID sid) { return IsOwnPrincipal(sid, selfCounts ? self : nullptr); };
  // No DACL at all lets everyone in.
  bool ours = owner && own(owner) && dacl;
  for (DWORD i = 0; ours && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) {
      ours = false;
      break;
    }
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for what is made inside, not for this
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) {
      ours = false;  // an entry of a kind not read here: not trusted
      break;
    }
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & kWriting) && !own(sid)) ours = false;
  }
  LocalFree(security);
  return {ours, {}};
}

files::Moment Win32Machine::Now() {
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

Win32Files::~Win32Files() = default;

}  // namespace win32
