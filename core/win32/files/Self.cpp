// Setup.exe itself: where it runs from, a checked copy of it, running a program and removing one
// that ran.
#include <windows.h>

#include <memory>

#include "core/win32/Buffer.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/NewFile.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Process.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Result;
using files::Status;

namespace {

constexpr DWORD kCompareChunk = 256 * 1024;

// Reads until `size` bytes are in or the file ends; how many came.
bool ReadFull(HANDLE file, char* data, DWORD size, DWORD& got) {
  got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!ReadFile(file, data + got, size - got, &n, nullptr)) return false;
    if (n == 0) break;
    got += n;
  }
  return true;
}

// Whether the two files hold the same bytes; a difference is reported as a corrupt copy.
Status SameBytes(const std::wstring& original, const std::wstring& copy) {
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_DELETE;
  UniqueHandle a(CreateFileW(original.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!a.IsValid()) return LastError("CreateFileW");
  UniqueHandle b(CreateFileW(copy.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!b.IsValid()) return LastError("CreateFileW");
  auto left = std::make_unique<char[]>(kCompareChunk);
  auto right = std::make_unique<char[]>(kCompareChunk);
  for (;;) {
    DWORD gotLeft = 0, gotRight = 0;
    if (!ReadFull(a.Get(), left.get(), kCompareChunk, gotLeft) ||
        !ReadFull(b.Get(), right.get(), kCompareChunk, gotRight))
      return LastError("ReadFile");
    if (gotLeft != gotRight || memcmp(left.get(), right.get(), gotLeft) != 0)
      return ErrorFromCode("ReadFile", ERROR_FILE_CORRUPT);
    if (gotLeft < kCompareChunk) return std::nullopt;
  }
}

std::wstring ModulePath() {
  // A short buffer gets the path cut short, and its own size back.
  return FillBuffer([](wchar_t* out, DWORD size) { return GetModuleFileNameW(nullptr, out, size); })
      .value_or(std::wstring());
}

}  // namespace

std::string Win32Machine::SelfPath() { return Narrow(ModulePath()); }

// Read and written, not CopyFileW, which would carry the alternate data
// streams (a downloaded Setup.exe's Zone.Identifier among them).
Status Win32Machine::CopySelf(const std::string& destination, files::FolderRights rights) {
  std::wstring self = ModulePath();
  if (self.empty()) return LastError("GetModuleFileNameW");
  Win32FileOperations files;  // the copy is the file operations' own
  std::string temporary;
  Result<std::unique_ptr<files::Copy>> copy;
  for (int attempt = 1;; ++attempt) {
    temporary = TemporaryBeside(destination, attempt);
    copy = files.StartCopy(Narrow(self), temporary, rights);
    if (copy.ok() || copy.error.code != ERROR_FILE_EXISTS || attempt == kMaxTemporaryTries) break;
  }
  if (!copy.ok()) return copy.error;
  Status failed;
  for (bool done = false; !failed && !done;) failed = (*copy.value)->Next(nullptr, done);
  if (failed) return failed;  // the unfinished copy removes its file
  if (Status finished = (*copy.value)->Finish()) return finished;
  copy.value->reset();

  std::wstring from = paths::ApiPath(temporary);
  failed = SameBytes(self, from);
  if (!failed && !SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL))
    failed = LastError("SetFileAttributesW");
  if (!failed && !MoveFileExW(from.c_str(), paths::ApiPath(destination).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    failed = LastError("MoveFileExW");
  if (failed) static_cast<void>(files.Remove(temporary));  // the failure said is the copy's; the next run's clean-up removes the rest
  return failed;
}

Result<int> Win32Machine::RunAndWait(const std::string& exe, const std::string& arguments) {
  using R = Result<int>;
  Result<Launch> launch = LaunchOf(exe, arguments);
  if (!launch.ok()) return R::Fail(launch.error);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(launch.value->program.c_str(), launch.value->commandLine.data(), nullptr, nullptr,
                      FALSE, 0, nullptr, launch.value->folder.c_str(), &startup, &started))
    return R::Fail(LastError("CreateProcessW"));
  UniqueHandle process(started.hProcess);
  UniqueHandle thread(started.hThread);
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0)
    return R::Fail(LastError("WaitForSingleObject"));
  DWORD code = 0;
  if (!GetExitCodeProcess(process.Get(), &code)) return R::Fail(LastError("GetExitCodeProcess"));
  return {static_cast<int>(code), {}};
}

std::string Win32Machine::TemporaryFolder() {
  std::optional<std::wstring> temporary =
      FillBuffer([](wchar_t* out, DWORD size) { return GetTempPathW(size, out); }, MAX_PATH + 1);
  if (!temporary) return {};
  std::wstring path = std::move(*temporary);
  // The long form, as the user knows the folder (TMP is often set with 8.3 names);
  // where there is none, the short form still names the folder.
  if (std::optional<std::wstring> named = FillBuffer(
          [&](wchar_t* out, DWORD size) { return GetLongPathNameW(path.c_str(), out, size); }, path.size() + 1))
    path = std::move(*named);
  while (path.size() > paths::RootLength(path) && path.back() == L'\\') path.pop_back();
  return Narrow(path);
}

}  // namespace win32
