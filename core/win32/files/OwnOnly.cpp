// Folders and files that only the system, the administrators and this run's user may write.
#include "core/win32/files/OwnOnly.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/win32/Handles.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Unlinked.h"

namespace win32 {

namespace {

// One of the token's SIDs (its default owner, or its user), as the token gives it.
std::optional<std::vector<unsigned char>> TokenSid(TOKEN_INFORMATION_CLASS what) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::nullopt;
  UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.Get(), what, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token.Get(), what, buffer.data(), size, &size)) return std::nullopt;
  return buffer;
}

PSID SidIn(std::vector<unsigned char>& buffer, TOKEN_INFORMATION_CLASS what) {
  return what == TokenOwner ? reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner
                            : reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
}

std::optional<std::wstring> SddlOfTokenSid(TOKEN_INFORMATION_CLASS what) {
  std::optional<std::vector<unsigned char>> buffer = TokenSid(what);
  wchar_t* text = nullptr;
  if (!buffer || !ConvertSidToStringSidW(SidIn(*buffer, what), &text)) return std::nullopt;
  std::wstring out = text;
  LocalFree(text);
  return out;
}

}  // namespace

files::Result<std::wstring> OwnOnlySddl(bool inherited) {
  std::optional<std::wstring> owner = SddlOfTokenSid(TokenOwner), user = SddlOfTokenSid(TokenUser);
  if (!owner || !user) return files::Result<std::wstring>::Fail(LastError("GetTokenInformation"));
  const std::wstring flags = inherited ? L"OICI" : L"";
  return {L"O:" + *owner + L"D:P(A;" + flags + L";FA;;;SY)(A;" + flags + L";FA;;;BA)(A;" + flags + L";FA;;;" + *user + L")",
          {}};
}

files::Status MakeOwnFolder(const std::string& path) {
  files::Result<std::wstring> sddl = OwnOnlySddl(true);
  if (!sddl.ok()) return sddl.error;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.value->c_str(), SDDL_REVISION_1,
                                                            &attributes.lpSecurityDescriptor, nullptr))
    return LastError("ConvertStringSecurityDescriptorToSecurityDescriptorW");
  std::unique_ptr<void, decltype(&LocalFree)> freed(attributes.lpSecurityDescriptor, &LocalFree);
  if (!CreateDirectoryW(paths::ApiPath(path).c_str(), &attributes)) return LastError("CreateDirectoryW");
  return std::nullopt;
}

bool IsOwnPrincipal(PSID sid, PSID self) {
  return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
         (self && EqualSid(sid, self));
}

bool IsOwnFolder(const std::string& path) {
  const std::wstring target = paths::ApiPath(path);
  // Wine tells a folder link only by its name's attributes, not by the handle's.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  UniqueHandle folder(CreateFileW(target.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.IsValid() || !IsAtItsName(folder.Get(), target, Untold::Refuse)) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder.Get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  if (GetSecurityInfo(folder.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &security) != ERROR_SUCCESS)
    return false;
  std::unique_ptr<void, decltype(&LocalFree)> freed(security, &LocalFree);
  std::optional<std::vector<unsigned char>> user = TokenSid(TokenUser);
  return owner && IsOwnPrincipal(owner, user ? SidIn(*user, TokenUser) : nullptr);
}

}  // namespace win32
