// Who holds a file open (through the Restart Manager, loaded on first use), and the route's lock file.
#include <windows.h>

#include <aclapi.h>
#include <restartmanager.h>
#include <sddl.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemLibrary.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Unlinked.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

namespace {

struct RestartManager {
  HMODULE rstrtmgr = LoadSystemLibrary(L"rstrtmgr.dll");
  SystemFunction<decltype(&RmStartSession)> start{rstrtmgr, "RmStartSession"};
  SystemFunction<decltype(&RmRegisterResources)> add{rstrtmgr, "RmRegisterResources"};
  SystemFunction<decltype(&RmGetList)> list{rstrtmgr, "RmGetList"};
  SystemFunction<decltype(&RmEndSession)> end{rstrtmgr, "RmEndSession"};
  bool Usable() const { return start && add && list && end; }
};

const RestartManager& Rm() {
  static const RestartManager rm;
  return rm;
}

// The session ends whatever happens; nothing is ever asked to close.
class RmSession {
 public:
  explicit RmSession(const RestartManager& rm) : rm_(rm) {
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    open_ = rm_.start(&handle_, 0, key) == ERROR_SUCCESS;
  }
  RmSession(const RmSession&) = delete;
  RmSession& operator=(const RmSession&) = delete;
  ~RmSession() {
    if (open_) rm_.end(handle_);
  }
  bool Open() const { return open_; }
  DWORD Handle() const { return handle_; }

 private:
  const RestartManager& rm_;
  DWORD handle_ = 0;
  bool open_ = false;
};

// Held while its handle is open: a run killed anywhere lets it go.
class LockFile : public files::Lock {
 public:
  explicit LockFile(UniqueHandle file) : file_(std::move(file)) {}

 private:
  UniqueHandle file_;
};

// This token's default owner (Administrators for an elevated run) and its user, as SDDL.
std::optional<std::pair<std::wstring, std::wstring>> OwnerAndUser() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::nullopt;
  UniqueHandle token(raw);
  auto text = [&](TOKEN_INFORMATION_CLASS what) -> std::optional<std::wstring> {
    DWORD size = 0;
    GetTokenInformation(token.Get(), what, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.Get(), what, buffer.data(), size, &size)) return std::nullopt;
    PSID sid = what == TokenOwner ? reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner
                                  : reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    wchar_t* sddl = nullptr;
    if (!ConvertSidToStringSidW(sid, &sddl)) return std::nullopt;
    std::wstring out = sddl;
    LocalFree(sddl);
    return out;
  };
  std::optional<std::wstring> owner = text(TokenOwner), user = text(TokenUser);
  if (!owner || !user) return std::nullopt;
  return std::make_pair(*owner, *user);
}

}  // namespace

void PrepareHolders() { Rm(); }

std::string Win32FileOperations::HolderOf(const std::string& path) {
  const RestartManager& rm = Rm();
  if (!rm.Usable()) return {};
  RmSession session(rm);
  if (!session.Open()) return {};
  std::wstring file = paths::ApiPath(path);
  LPCWSTR names[] = {file.c_str()};
  if (rm.add(session.Handle(), 1, names, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return {};
  std::vector<RM_PROCESS_INFO> found(4);
  for (int attempt = 0; attempt < 3; ++attempt) {
    UINT needed = 0, count = static_cast<UINT>(found.size());
    DWORD reasons = 0;
    DWORD rc = rm.list(session.Handle(), &needed, &count, found.data(), &reasons);
    if (rc == ERROR_MORE_DATA) {
      found.resize(needed + 1);
      continue;
    }
    if (rc != ERROR_SUCCESS || count == 0) return {};
    std::string names;
    for (UINT i = 0; i < count; ++i) {
      std::string name = Narrow(found[i].strAppName);
      if (name.empty()) continue;
      if (!names.empty()) names += ", ";
      names += name;
    }
    return names;
  }
  return {};
}

// A file held open with no sharing, under the store's own folder, which no other user can write:
// unlike an object name, no one else can take it first or hold it. Only the system, the
// administrators and this run's user may open it, whoever made it, and a link is never taken.
std::unique_ptr<files::Lock> Win32FileOperations::TryLock(const std::string& path) {
  std::optional<std::pair<std::wstring, std::wstring>> who = OwnerAndUser();
  if (!who) return nullptr;
  const std::wstring sddl = L"O:" + who->first + L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + who->second + L")";
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &security, nullptr))
    return nullptr;
  std::unique_ptr<void, decltype(&LocalFree)> freed(security, &LocalFree);
  const std::wstring target = paths::ApiPath(path);
  const std::size_t cut = target.find_last_of(L'\\');
  if (cut == std::wstring::npos || CreateFolder(target.substr(0, cut))) return nullptr;
  const DWORD folder = GetFileAttributesW(target.substr(0, cut).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_REPARSE_POINT)) return nullptr;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, security, FALSE};
  UniqueHandle file(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC | WRITE_OWNER, 0,
                                &attributes, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
  if (!file.IsValid()) return nullptr;  // held by another run (a sharing violation), or refused
  if (CheckUnlinked(file.Get(), target)) return nullptr;
  // One found there gets the same owner and rights: whoever made it cannot open it again.
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(security, &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted) ||
      SetSecurityInfo(file.Get(), SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                      owner, nullptr, dacl, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return std::make_unique<LockFile>(std::move(file));
}

}  // namespace win32
