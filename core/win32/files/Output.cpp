// Creating the log and the result file, with CREATE_NEW where a name must be new and write-through moves.
#include "core/win32/files/Output.h"

#include "core/files/Digits.h"

#include <algorithm>
#include <optional>

#include "core/win32/Buffer.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/NewFile.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Rights.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Status;

namespace {

// More numbered names than any folder of logs will hold; the loop must end somewhere.
constexpr int kMaxLogNumber = 9999;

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
files::Result<NewFile> CreateTemporaryBeside(const std::string& path, DWORD flags,
                                             SECURITY_ATTRIBUTES* security = nullptr) {
  for (int attempt = 1;; ++attempt) {
    NewFile file(paths::ApiPath(TemporaryBeside(path, attempt)));
    if (file.Create(flags, security)) return {std::move(file), {}};
    DWORD code = GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == kMaxTemporaryTries)
      return files::Result<NewFile>::Fail(ErrorFromCode("CreateFileW", code));
  }
}

}  // namespace

Status LogFile::Append(std::string_view line) {
  if (Status written = WriteAll(file_.Get(), line)) return written;
  if (!FlushFileBuffers(file_.Get())) return LastError("FlushFileBuffers");
  return std::nullopt;
}

Status CheckLog(const std::string& path) {
  UniqueHandle file(CreateFileW(paths::ApiPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.IsValid()) return std::nullopt;
  const DWORD code = GetLastError();
  if (code != ERROR_FILE_NOT_FOUND) return ErrorFromCode("CreateFileW", code);
  files::Result<NewFile> probe = CreateTemporaryBeside(path, FILE_FLAG_DELETE_ON_CLOSE);
  if (!probe.ok()) return probe.error;
  return std::nullopt;
}

files::Result<LogFile> CreateLog(const std::string& path) {
  UniqueHandle file(CreateFileW(paths::ApiPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return files::Result<LogFile>::Fail(LastError("CreateFileW"));
  return {LogFile(std::move(file), FullName(path)), {}};
}

files::Result<LogFile> CreateDefaultLog() {
  std::optional<std::wstring> temporary =
      FillBuffer([](wchar_t* out, DWORD size) { return GetTempPathW(size, out); }, MAX_PATH + 1);
  if (!temporary) return files::Result<LogFile>::Fail(LastError("GetTempPathW"));
  const std::wstring& folder = *temporary;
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
  files::Result<NewFile> probe = CreateTemporaryBeside(path, FILE_FLAG_DELETE_ON_CLOSE);
  if (!probe.ok()) return probe.error;
  return std::nullopt;
}

Status WriteResultFile(const std::string& path, std::string_view text, files::FolderRights rights) {
  Rights security;
  if (Status made = security.Make(rights, false)) return made;
  files::Result<NewFile> created = CreateTemporaryBeside(path, 0, security.Attributes());
  if (!created.ok()) return created.error;
  NewFile& temporary = *created.value;
  Status failed = WriteAll(temporary.Get(), text);
  if (!failed && !FlushFileBuffers(temporary.Get())) failed = LastError("FlushFileBuffers");
  // Shown before it takes the name, so the result never appears hidden.
  FILE_BASIC_INFO shown = {};
  shown.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!failed && !SetFileInformationByHandle(temporary.Get(), FileBasicInfo, &shown, sizeof shown))
    failed = LastError("SetFileInformationByHandle");
  std::wstring target = paths::ApiPath(path);
  if (!failed) failed = CheckReplaceable(target);
  if (failed) return failed;  // the unfinished file goes with it
  temporary.Keep();
  if (!MoveFileExW(temporary.Path().c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    files::Error error = LastError("MoveFileExW");
    DeleteFileW(temporary.Path().c_str());
    return error;
  }
  return std::nullopt;
}

}  // namespace win32
