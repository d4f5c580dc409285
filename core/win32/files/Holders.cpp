// Who holds a file open (through the Restart Manager, loaded on first use), and locks by name.
#include <windows.h>
#include <restartmanager.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemLibrary.h"
#include "core/win32/files/Paths.h"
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

// A mutex is its owner's again and again: the names this process holds keep
// a second holder in it out as well.
std::vector<std::wstring>& HeldHere() {
  static std::vector<std::wstring> held;
  return held;
}

class NamedMutex : public files::Lock {
 public:
  NamedMutex(HANDLE h, std::wstring name) : handle_(h), name_(std::move(name)) {
    HeldHere().push_back(name_);
  }
  ~NamedMutex() override {
    ReleaseMutex(handle_.Get());
    std::vector<std::wstring>& held = HeldHere();
    held.erase(std::find(held.begin(), held.end(), name_));
  }

 private:
  UniqueHandle handle_;
  std::wstring name_;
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

// Global, so that a run in another session on the same machine is kept out too.
std::unique_ptr<files::Lock> Win32FileOperations::TryLock(const std::string& name) {
  std::wstring full = L"Global\\" + Widen(name);
  const std::vector<std::wstring>& held = HeldHere();
  if (std::find(held.begin(), held.end(), full) != held.end()) return nullptr;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, full.c_str());
  if (!mutex) mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + Widen(name)).c_str());
  if (!mutex) return nullptr;
  DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return nullptr;
  }
  return std::make_unique<NamedMutex>(mutex, full);
}

}  // namespace win32
