// Starting programs, and handing a run to a child through an inherited pipe and process handle.
#include "core/win32/files/Process.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>

#include "core/files/Digits.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Paths.h"

namespace win32 {

using files::Result;

Result<Launch> LaunchOf(const std::string& exe, const std::string& arguments) {
  using R = Result<Launch>;
  Launch l;
  l.program = paths::FullPath(Widen(exe));
  if (l.program.empty()) return R::Fail(LastError("GetFullPathNameW"));
  // A quote cannot be in a file name; in the command line it would end the program's name early.
  if (l.program.find(L'"') != std::wstring::npos)
    return R::Fail(ErrorFromCode("CreateProcessW", ERROR_INVALID_NAME));
  l.commandLine = L"\"" + l.program + L"\"";
  if (!arguments.empty()) l.commandLine += L" " + Widen(arguments);
  std::size_t cut = l.program.find_last_of(L'\\');
  l.folder = l.program.substr(0, std::max(cut, paths::RootLength(l.program)));
  return {std::move(l), {}};
}

namespace {

std::wstring HexOf(HANDLE h) { return Widen(files::Hex(reinterpret_cast<std::uintptr_t>(h), 16)); }

// The handle a HexOf text names; nullptr for any other text.
HANDLE HandleOf(const wchar_t* text, std::size_t length) {
  if (length != 16) return nullptr;
  std::uintptr_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int digit = files::HexValue(text[i]);
    if (digit < 0) return nullptr;
    value = value << 4 | static_cast<std::uintptr_t>(digit);
  }
  return reinterpret_cast<HANDLE>(value);
}

// The attribute list that limits what a child inherits to `handles`.
class InheritOnly {
 public:
  explicit InheritOnly(HANDLE* handles, std::size_t count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = std::make_unique<char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      error_ = LastError("InitializeProcThreadAttributeList");
      storage_.reset();
      return;
    }
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                   count * sizeof(HANDLE), nullptr, nullptr))
      error_ = LastError("UpdateProcThreadAttribute");
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  ~InheritOnly() {
    if (storage_) DeleteProcThreadAttributeList(List());
  }
  LPPROC_THREAD_ATTRIBUTE_LIST List() const {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
  }
  const files::Status& Error() const { return error_; }

 private:
  std::unique_ptr<char[]> storage_;
  files::Status error_;
};

}  // namespace

Result<HandOff> HandOff::Start(const std::string& exe, const std::string& arguments) {
  using R = Result<HandOff>;
  Result<Launch> launch = LaunchOf(exe, arguments);
  if (!launch.ok()) return R::Fail(launch.error);
  // The copy stays whole until the child runs it: no other run's sweep deletes it in between.
  UniqueHandle pinned(CreateFileW(paths::ForApi(launch.value->program).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
  if (!pinned.IsValid()) return R::Fail(LastError("CreateFileW"));

  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) return R::Fail(LastError("CreatePipe"));
  HandOff h;
  h.done_.Reset(read);
  UniqueHandle childEnd(write), self;
  HANDLE selfHandle = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &selfHandle,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
    return R::Fail(LastError("DuplicateHandle"));
  self.Reset(selfHandle);
  if (!SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return R::Fail(LastError("SetHandleInformation"));
  HANDLE inherited[] = {write, selfHandle};
  InheritOnly only(inherited, 2);
  if (only.Error()) return R::Fail(*only.Error());

  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = only.List();
  PROCESS_INFORMATION started = {};
  // Out of band, so that the child's command line parses as the starter's did.
  const std::wstring value = HexOf(write) + L";" + HexOf(selfHandle);
  SetEnvironmentVariableW(kHandOffVariable, value.c_str());
  BOOL ok = CreateProcessW(launch.value->program.c_str(), launch.value->commandLine.data(), nullptr,
                           nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                           launch.value->folder.c_str(), &startup.StartupInfo, &started);
  files::Error failed = ok ? files::Error{} : LastError("CreateProcessW");
  SetEnvironmentVariableW(kHandOffVariable, nullptr);
  if (!ok) return R::Fail(failed);
  CloseHandle(started.hThread);
  h.child_.Reset(started.hProcess);
  return {std::move(h), {}};  // the starter's write end closes here: the child holds the only one
}

Result<int> HandOff::Wait() {
  using R = Result<int>;
  std::int32_t signalled = 0;
  DWORD got = 0, n = 0;
  // Fails once the child has ended, its write end with it.
  while (got < sizeof signalled &&
         ReadFile(done_.Get(), reinterpret_cast<char*>(&signalled) + got, sizeof signalled - got, &n,
                  nullptr) &&
         n > 0)
    got += n;
  if (got == sizeof signalled) return {signalled, {}};
  if (WaitForSingleObject(child_.Get(), INFINITE) != WAIT_OBJECT_0)
    return R::Fail(LastError("WaitForSingleObject"));
  DWORD code = 0;
  if (!GetExitCodeProcess(child_.Get(), &code)) return R::Fail(LastError("GetExitCodeProcess"));
  return {static_cast<int>(code), {}};
}

std::optional<Starter> Starter::Take() {
  wchar_t value[64];
  DWORD n = GetEnvironmentVariableW(kHandOffVariable, value, 64);
  if (n == 0) return std::nullopt;
  SetEnvironmentVariableW(kHandOffVariable, nullptr);
  if (n >= 64) return std::nullopt;
  const wchar_t* cut = std::wcschr(value, L';');
  if (!cut) return std::nullopt;
  HANDLE done = HandleOf(value, static_cast<std::size_t>(cut - value));
  HANDLE process = HandleOf(cut + 1, n - static_cast<std::size_t>(cut + 1 - value));
  // Only handles that are what a starter passes are taken as ours to use and close.
  if (!done || !process || GetFileType(done) != FILE_TYPE_PIPE || GetProcessId(process) == 0 ||
      GetProcessId(process) == GetCurrentProcessId())
    return std::nullopt;
  Starter s;
  s.done_.Reset(done);
  s.process_.Reset(process);
  std::wstring image(32768, L'\0');  // the longest path there is
  DWORD size = static_cast<DWORD>(image.size());
  if (QueryFullProcessImageNameW(process, 0, image.data(), &size))
    s.image_ = Narrow(std::wstring_view(image.data(), size));
  return s;
}

void Starter::Signal(int code) {
  std::int32_t value = code;
  DWORD n = 0;
  WriteFile(done_.Get(), &value, sizeof value, &n, nullptr);  // a starter gone has nothing to hear
  done_.Reset();
}

bool Starter::WaitForEnd(DWORD ms) { return WaitForSingleObject(process_.Get(), ms) == WAIT_OBJECT_0; }

}  // namespace win32
