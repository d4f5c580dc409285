// Creating the log and the result file, with CREATE_NEW where a name must be new and write-through moves.
#include "core/win32/files/Output.h"

#include "core/files/Digits.h"

#include <algorithm>

#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Status;

namespace {

// More numbered names than any folder of logs will hold; the loop must end somewhere.
constexpr int kMaxLogNumber = 9999;
constexpr int kMaxTemporaryTries = 100;

Status WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!WriteFile(file, bytes.data(), chunk, &put, nullptr)) return LastError("WriteFile");
    bytes.remove_prefix(put);
  }
  return std::nullopt;
}

// The full path for messages: the text as given when the system cannot make it full.
std::string FullName(const std::string& path) {
  std::wstring full = paths::FullPath(Widen(path));
  return full.empty() ? path : Narrow(full);
}

std::wstring DefaultLogName(const SYSTEMTIME& today, int number) {
  using files::Padded;
  return Widen("Setup Log " + Padded(today.wYear, 4) + "-" + Padded(today.wMonth, 2) + "-" +
               Padded(today.wDay, 2) + " #" + Padded(static_cast<std::uint64_t>(number), 3) + ".txt");
}

// A new hidden file beside `path`, under a name no one else uses, or why not.
struct Temporary {
  UniqueHandle file;
  std::wstring path;
};

files::Result<Temporary> CreateTemporaryBeside(const std::string& path, DWORD flags) {
  std::string stem = path + "." + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 1;; ++attempt) {
    std::wstring name = paths::ApiPath(stem + std::to_string(attempt) + ".tmp");
    UniqueHandle file(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | flags, nullptr));
    if (file.IsValid()) return {Temporary{std::move(file), std::move(name)}, {}};
    DWORD code = GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == kMaxTemporaryTries)
      return files::Result<Temporary>::Fail(ErrorFromCode("CreateFileW", code));
  }
}

// Removes a temporary file through its own handle, so what goes is surely the
// file this run created.
void Discard(Temporary& temporary) {
  FILE_DISPOSITION_INFO dispose = {TRUE};
  bool marked = SetFileInformationByHandle(temporary.file.Get(), FileDispositionInfo, &dispose,
                                           sizeof dispose);
  temporary.file.Reset();
  if (!marked) DeleteFileW(temporary.path.c_str());
}

}  // namespace

Status LogFile::Append(std::string_view line) {
  if (Status written = WriteAll(file_.Get(), line)) return written;
  if (!FlushFileBuffers(file_.Get())) return LastError("FlushFileBuffers");
  return std::nullopt;
}

files::Result<LogFile> CreateLog(const std::string& path) {
  UniqueHandle file(CreateFileW(paths::ApiPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return files::Result<LogFile>::Fail(LastError("CreateFileW"));
  return {LogFile(std::move(file), FullName(path)), {}};
}

files::Result<LogFile> CreateDefaultLog() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return files::Result<LogFile>::Fail(LastError("GetTempPathW"));
  std::wstring folder(buffer, n);
  SYSTEMTIME today;
  GetLocalTime(&today);
  for (int number = 1;; ++number) {
    std::string path = Narrow(paths::Join(folder, DefaultLogName(today, number)));
    UniqueHandle file(CreateFileW(paths::ApiPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsValid()) return {LogFile(std::move(file), FullName(path)), {}};
    DWORD code = GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || number == kMaxLogNumber)
      return files::Result<LogFile>::Fail(ErrorFromCode("CreateFileW", code));
  }
}

Status CheckResultFile(const std::string& path) {
  if (Status refused = CheckReplaceable(paths::ApiPath(path))) return refused;
  // A file that goes when its handle closes: the folder takes new files, and none is left.
  files::Result<Temporary> probe = CreateTemporaryBeside(path, FILE_FLAG_DELETE_ON_CLOSE);
  if (!probe.ok()) return probe.error;
  return std::nullopt;
}

Status WriteResultFile(const std::string& path, std::string_view text) {
  files::Result<Temporary> created = CreateTemporaryBeside(path, 0);
  if (!created.ok()) return created.error;
  Temporary& temporary = *created.value;
  Status failed = WriteAll(temporary.file.Get(), text);
  if (!failed && !FlushFileBuffers(temporary.file.Get())) failed = LastError("FlushFileBuffers");
  // Shown before it takes the name, so the result never appears hidden.
  FILE_BASIC_INFO shown = {};
  shown.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!failed && !SetFileInformationByHandle(temporary.file.Get(), FileBasicInfo, &shown, sizeof shown))
    failed = LastError("SetFileInformationByHandle");
  std::wstring target = paths::ApiPath(path);
  if (!failed) failed = CheckReplaceable(target);
  if (failed) {
    Discard(temporary);
    return failed;
  }
  temporary.file.Reset();
  if (!MoveFileExW(temporary.path.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    files::Error error = LastError("MoveFileExW");
    DeleteFileW(temporary.path.c_str());
    return error;
  }
  return std::nullopt;
}

}  // namespace win32
