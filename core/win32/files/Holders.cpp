// Who holds a file open (through the Restart Manager, loaded on first use), and the route's lock file.
#include <windows.h>

#include <aclapi.h>
#include <restartmanager.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemLibrary.h"
#include "core/win32/files/OwnOnly.h"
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
  files::Result<std::wstring> sddl = OwnOnlySddl(false);
  if (!sddl.ok()) return nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.value->c_str(), SDDL_REVISION_1, &security, nullptr))
    return nullptr;
  std::unique_ptr<void, decltype(&LocalFree)> freed(security, &LocalFree);
  const std::wstring target = paths::ApiPath(path);
  const std::string folder = path.substr(0, path.find_last_of('\\'));
  if (folder.size() == path.size() || CreateFolder(paths::ApiPath(folder)) || !IsOwnFolder(folder)) return nullptr;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, security, FALSE};
  constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | WRITE_DAC | WRITE_OWNER;
  constexpr DWORD kFlags = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT;
  // New where it can be, so that no link at the name is ever asked to make a file where it leads.
  UniqueHandle file(CreateFileW(target.c_str(), kAccess, 0, &attributes, CREATE_NEW, kFlags, nullptr));
  if (!file.IsValid() && GetLastError() == ERROR_FILE_EXISTS)
    file.Reset(CreateFileW(target.c_str(), kAccess, 0, nullptr, OPEN_EXISTING, kFlags, nullptr));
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
