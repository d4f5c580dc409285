// Creating the log and the result file: CREATE_NEW where a name must be new, never through a link, and write-through moves.
#include "core/win32/files/Output.h"

#include "core/files/Digits.h"

#include <algorithm>
#include <optional>

#include "core/win32/Buffer.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/NewFile.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Random.h"
#include "core/win32/files/Unlinked.h"
#include "core/win32/files/Rights.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Status;

namespace {

// More numbered names than a day's logs need; past them, names with a random part, a few tries
// of which only a name taken by chance can fail.
constexpr int kMaxLogNumber = 999;
constexpr int kRandomLogTries = 16;

// The full path for messages: the text as given when the system cannot make it full.
std::string FullName(const std::string& path) {
  std::wstring full = paths::FullPath(Widen(path));
  return full.empty() ? path : Narrow(full);
}

std::wstring DefaultLogName(const SYSTEMTIME& today, const std::string& suffix) {
  using files::Padded;
  return Widen("Setup Log " + Padded(today.wYear, 4) + "-" + Padded(today.wMonth, 2) + "-" +
               Padded(today.wDay, 2) + " #" + suffix + ".txt");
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

// The file at `path` opened with `access` as it is, without following a link; the error says why not.
files::Result<UniqueHandle> OpenUnlinked(const std::wstring& path, DWORD access, DWORD share) {
  using R = files::Result<UniqueHandle>;
  UniqueHandle file(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsValid()) return R::Fail(LastError("CreateFileW"));
  if (Status linked = CheckUnlinked(file.Get(), path)) return R::Fail(*linked);
  return {std::move(file), {}};
}

// Where nothing opens at `path`: whether a new file can take the name, which it then leaves free.
// A name that is taken though nothing opens there is a link to nowhere.
Status ProbeNew(const std::wstring& path) {
  UniqueHandle probe(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
  if (probe.IsValid()) return std::nullopt;
  const DWORD code = GetLastError();
  return ErrorFromCode("CreateFileW", code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? files::codes::kLinkRefused : code);
}

// Nullopt when the name holds a plain file of its own, or nothing and a file can be made there.
Status CheckNoLinkAt(const std::wstring& path, DWORD access) {
  files::Result<UniqueHandle> file = OpenUnlinked(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (file.ok()) return std::nullopt;
  if (file.error.code != ERROR_FILE_NOT_FOUND) return file.error;
  return ProbeNew(path);
}

}  // namespace

Status LogFile::Append(std::string_view line) {
  if (Status written = WriteAll(file_.Get(), line)) return written;
  if (!FlushFileBuffers(file_.Get())) return LastError("FlushFileBuffers");
  return std::nullopt;
}

Status CheckLog(const std::string& path) { return CheckNoLinkAt(paths::ApiPath(path), GENERIC_WRITE); }

files::Result<LogFile> CreateLog(const std::string& path) {
  using R = files::Result<LogFile>;
  const std::wstring target = paths::ApiPath(path);
  UniqueHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsValid()) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return R::Fail(ErrorFromCode("CreateFileW", code));
    files::Result<UniqueHandle> existing = OpenUnlinked(target, GENERIC_WRITE, FILE_SHARE_READ);
    if (!existing.ok())  // a name taken that does not open is a link to nowhere
      return R::Fail(existing.error.code == ERROR_FILE_NOT_FOUND ? ErrorFromCode("CreateFileW", files::codes::kLinkRefused)
                                                                 : existing.error);
    file = std::move(*existing.value);
    // Emptied only through the handle that was checked.
    if (!SetEndOfFile(file.Get())) return R::Fail(LastError("SetEndOfFile"));
  } else if (Status linked = CheckUnlinked(file.Get(), target)) {
    return R::Fail(*linked);
  }
  return {LogFile(std::move(file), FullName(path)), {}};
}

files::Result<LogFile> CreateDefaultLog() {
  using R = files::Result<LogFile>;
  std::optional<std::wstring> temporary =
      FillBuffer([](wchar_t* out, DWORD size) { return GetTempPathW(size, out); }, MAX_PATH + 1);
  if (!temporary) return R::Fail(LastError("GetTempPathW"));
  const std::wstring& folder = *temporary;
  SYSTEMTIME today;
  GetLocalTime(&today);
  for (int number = 1; number <= kMaxLogNumber + kRandomLogTries; ++number) {
    std::string suffix = files::Padded(static_cast<std::uint64_t>(number), 3);
    // Numbered names can all be taken in advance by whoever may write the folder; these cannot.
    if (number > kMaxLogNumber) {
      files::Result<std::string> random = RandomHex(8);
      if (!random.ok()) return R::Fail(random.error);
      suffix = *random.value;
    }
    std::string path = Narrow(paths::Join(folder, DefaultLogName(today, suffix)));
    const std::wstring target = paths::ApiPath(path);
    // New, so never a link someone left: CREATE_NEW takes no name that is there, a link included.
    UniqueHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.IsValid()) return {LogFile(std::move(file), FullName(path)), {}};
    DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return R::Fail(ErrorFromCode("CreateFileW", code));
  }
  return R::Fail(ErrorFromCode("CreateFileW", ERROR_FILE_EXISTS));
}

Status CheckResultFile(const std::string& path) {
  const std::wstring target = paths::ApiPath(path);
  if (Status linked = CheckNoLinkAt(target, FILE_READ_ATTRIBUTES)) return linked;
  if (Status refused = CheckReplaceable(target)) return refused;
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
  // Checked again just before the move, which then replaces a plain file or takes a free name.
  if (!failed) failed = CheckNoLinkAt(target, FILE_READ_ATTRIBUTES);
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
