// Copying through a hidden temporary file and putting it in place, so a
// destination is always either the old file or the new one, whole.
#include <functional>
#include <memory>

#include "core/win32/Buffer.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/NewFile.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/ReadBack.h"
#include "core/win32/files/Rights.h"
#include "core/win32/files/Unlinked.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Result;
using files::Status;

namespace {

// Measured under Wine against CopyFileW and a flush: 256 KiB matched it where
// 1 MiB chunks were some 15% slower (the flush of larger writes waits longer).
constexpr DWORD kChunk = 256 * 1024;

constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_TEMPORARY;

// Gives the file the attributes it must show (those of the file it replaces, or
// its own without "hidden").
Status ShowAttributes(const std::wstring& path, DWORD wanted) {
  wanted &= kSettableAttributes;
  DWORD now = GetFileAttributesW(path.c_str());
  if (now == INVALID_FILE_ATTRIBUTES) return LastError("GetFileAttributesW");
  if ((now & kSettableAttributes) == wanted) return std::nullopt;
  if (!SetFileAttributesW(path.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL))
    return LastError("SetFileAttributesW");
  return std::nullopt;
}

// The chunked copy: the source open for reading, the hidden temporary for writing.
class Win32Copy : public files::Copy {
 public:
  Win32Copy(UniqueHandle from, std::wstring temporary, std::uint64_t size, FILETIME written)
      : from_(std::move(from)), to_(std::move(temporary)), size_(size), written_(written) {}

  bool Create(SECURITY_ATTRIBUTES* security) { return to_.Create(0, security); }
  HANDLE Target() const { return to_.Get(); }
  std::uint64_t Size() const override { return size_; }

  Status Next(const std::function<void(const char*, std::size_t)>& seen, bool& done) override {
    if (!buffer_) buffer_ = std::make_unique<char[]>(kChunk);
    DWORD got = 0;
    if (!ReadFile(from_.Get(), buffer_.get(), kChunk, &got, nullptr)) return LastError("ReadFile");
    done = got == 0;
    if (done) return std::nullopt;
    if (seen) seen(buffer_.get(), got);
    if (Status failed = WriteAll(to_.Get(), {buffer_.get(), got})) return failed;
    return std::nullopt;
  }

  Status Finish() override {
    // The pack's own date, as a copy keeps it.
    SetFileTime(to_.Get(), nullptr, nullptr, &written_);
    if (!FlushFileBuffers(to_.Get())) return LastError("FlushFileBuffers");
    to_.Keep();
    return std::nullopt;
  }

  Status CompareBack(const std::string& placed, bool& same) override {
    return CompareUnbuffered(from_.Get(), placed, same);
  }

 private:
  UniqueHandle from_;
  NewFile to_;
  std::uint64_t size_;
  FILETIME written_;
  std::unique_ptr<char[]> buffer_;
};

// The source read again for its hash while the copy writes it: the same chunks, sharing only reading.
class Win32Reader : public files::Reader {
 public:
  explicit Win32Reader(UniqueHandle file) : file_(std::move(file)) {}
  Status Next(const std::function<void(const char*, std::size_t)>& seen, bool& done) override {
    if (!buffer_) buffer_ = std::make_unique<char[]>(kChunk);
    DWORD got = 0;
    if (!ReadFile(file_.Get(), buffer_.get(), kChunk, &got, nullptr)) return LastError("ReadFile");
    done = got == 0;
    if (!done && seen) seen(buffer_.get(), got);
    return std::nullopt;
  }

 private:
  UniqueHandle file_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

files::Result<std::unique_ptr<files::Reader>> Win32FileOperations::StartRead(const std::string& path) {
  using R = files::Result<std::unique_ptr<files::Reader>>;
  UniqueHandle file(CreateFileW(paths::ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) {
    files::Error e = LastError("CreateFileW");
    e.path = path;
    return R::Fail(std::move(e));
  }
  return {std::make_unique<Win32Reader>(std::move(file)), {}};
}

files::Result<std::unique_ptr<files::Copy>> Win32FileOperations::StartCopy(const std::string& source,
                                                                           const std::string& temporary,
                                                                           files::FolderRights rights,
                                                                           files::Opening opening) {
  using R = files::Result<std::unique_ptr<files::Copy>>;
  Rights security;
  if (Status made = security.Make(rights, false)) return R::Fail(*made);
  const bool itself = opening == files::Opening::Itself;
  UniqueHandle from(CreateFileW(paths::ApiPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
  if (!from.IsValid()) {
    files::Error e = LastError("CreateFileW");
    e.path = source;
    return R::Fail(std::move(e));
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(from.Get(), &info))
    return R::Fail(LastError("GetFileInformationByHandle"));
  // Checked on the handle the copy reads through: what is read is what was checked.
  if (itself) {
    const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                      !FinalPathIs(from.Get(), paths::FullPath(Widen(source)), Untold::Trust);
    if (link || info.nNumberOfLinks > 1) {
      files::Error e = link ? ErrorFromCode("CreateFileW", files::codes::kLinkRefused)
                            : ErrorFromCode("GetFileInformationByHandle", files::codes::kManyNames);
      e.path = source;
      return R::Fail(std::move(e));
    }
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;

  auto copy = std::make_unique<Win32Copy>(std::move(from), paths::ApiPath(temporary), size,
                                          info.ftLastWriteTime);
  if (!copy->Create(security.Attributes())) {
    files::Error e = LastError("CreateFileW");
    e.path = temporary;
    return R::Fail(std::move(e));
  }
  // Reserving the whole size first makes a full disk fail at once, before any
  // data is written; a file system that cannot reserve simply goes on.
  FILE_ALLOCATION_INFO reserve;
  reserve.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (size > 0 &&
      !SetFileInformationByHandle(copy->Target(), FileAllocationInfo, &reserve, sizeof reserve) &&
      GetLastError() == ERROR_DISK_FULL)
    return R::Fail(LastError("SetFileInformationByHandle"));
  return {std::unique_ptr<files::Copy>(std::move(copy)), {}};
}

// A move over the old file, not ReplaceFileW: where the old file is held open,
// the system's replace leaves a temporary file of its own beside it, and it
// renames a folder in the way aside. The refusals a replace would give (a
// read-only file, a folder, one held open) come first, so nothing changes then.
// The temporary shows the attributes it must have before it takes the name, so a
// run killed between the two calls leaves a temporary, never a hidden file in place.
Status Win32FileOperations::PutInPlace(const std::string& temporary, const std::string& destination) {
  std::wstring from = paths::ApiPath(temporary);
  std::wstring to = paths::ApiPath(destination);
  DWORD existing = GetFileAttributesW(to.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES)
    if (Status refused = CheckReplaceable(to)) return refused;
  DWORD wanted = existing;
  if (existing == INVALID_FILE_ATTRIBUTES) {
    DWORD own = GetFileAttributesW(from.c_str());
    if (own == INVALID_FILE_ATTRIBUTES) return LastError("GetFileAttributesW");
    wanted = own & ~FILE_ATTRIBUTE_HIDDEN;
  }
  if (Status failed = ShowAttributes(from, wanted)) return failed;
  const DWORD flags = existing == INVALID_FILE_ATTRIBUTES ? MOVEFILE_WRITE_THROUGH
                                                          : MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (!MoveFileExW(from.c_str(), to.c_str(), flags)) return LastError("MoveFileExW");
  return std::nullopt;
}

files::PathFacts Win32FileOperations::Inspect(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(paths::ApiPath(path).c_str(), GetFileExInfoStandard, &data)) return {};
  bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  return {folder ? files::PathKind::Folder : files::PathKind::File,
          (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0};
}

// A link is what the system marks as a reparse point, and also (as Wine shows a Unix symbolic link
// as a plain folder) a name whose final path is not its folder's final path and its own name.
files::Placed Win32FileOperations::PlacedOf(HANDLE place, const BY_HANDLE_FILE_INFORMATION& info,
                                            const std::string& path) {
  const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  files::Placed placed{folder ? files::PathKind::Folder : files::PathKind::File,
                       (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, info.nNumberOfLinks};
  if (!placed.link) placed.link = !IsAtItsName(place, paths::ApiPath(path), Untold::Trust);
  return placed;
}

Result<files::Placed> Win32FileOperations::Examine(const std::string& path) {
  using R = Result<files::Placed>;
  paths::QuietErrors quiet;
  const std::wstring target = paths::ApiPath(path);
  UniqueHandle place(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!place.IsValid()) {
    files::Error error = LastError("CreateFileW");
    if (error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND) return {files::Placed{}, {}};
    return R::Fail(error);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(place.Get(), &info)) return R::Fail(LastError("GetFileInformationByHandle"));
  return {PlacedOf(place.Get(), info, path), {}};
}

namespace {

// A folder open without delete sharing: no one may rename or remove it meanwhile.
class HeldFolder : public files::Lock {
 public:
  explicit HeldFolder(UniqueHandle folder) : folder_(std::move(folder)) {}

 private:
  UniqueHandle folder_;
};

}  // namespace

Result<std::unique_ptr<files::Lock>> Win32FileOperations::HoldFolder(const std::string& folder) {
  using R = Result<std::unique_ptr<files::Lock>>;
  UniqueHandle place(CreateFileW(paths::ApiPath(folder).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!place.IsValid()) return R::Fail(LastError("CreateFileW"));
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(place.Get(), &info)) return R::Fail(LastError("GetFileInformationByHandle"));
  const files::Placed placed = PlacedOf(place.Get(), info, folder);
  if (placed.link) {
    files::Error e = ErrorFromCode("GetFinalPathNameByHandleW", files::codes::kLinkRefused);
    e.path = folder;
    return R::Fail(std::move(e));
  }
  if (placed.kind != files::PathKind::Folder) return R::Fail(ErrorFromCode("CreateFileW", ERROR_DIRECTORY));
  return {std::make_unique<HeldFolder>(std::move(place)), {}};
}

// Never over anything. (Under Wine this, and a rename through a handle opened on the name itself,
// rename the target of a Unix symbolic link: callers never rename a link.)
Status Win32FileOperations::Rename(const std::string& path, const std::string& to) {
  if (!MoveFileExW(paths::ApiPath(path).c_str(), paths::ApiPath(to).c_str(), 0)) return LastError("MoveFileExW");
  return std::nullopt;
}

namespace {

// Opened as a replace opens it, with delete access and sharing everything.
Status OpenForDelete(const std::wstring& target) {
  UniqueHandle check(CreateFileW(target.c_str(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  if (!check.IsValid()) return LastError("CreateFileW");
  return std::nullopt;
}

}  // namespace

Status Win32FileOperations::ProbeReplace(const std::string& path) { return OpenForDelete(paths::ApiPath(path)); }

// Wine's move would replace a read-only file, so that refusal is not left to it.
Status CheckReplaceable(const std::wstring& target) {
  DWORD existing = GetFileAttributesW(target.c_str());
  if (existing == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
    return ErrorFromCode("MoveFileExW", ERROR_ACCESS_DENIED);
  return OpenForDelete(target);
}

// Only the wizard's own temporary files come here, so one left read-only is
// made deletable first (and left as it was if it still will not go).
Status Win32FileOperations::Remove(const std::string& path) {
  std::wstring target = paths::ApiPath(path);
  if (DeleteFileW(target.c_str())) return std::nullopt;
  files::Error error = LastError("DeleteFileW");
  DWORD attrs = GetFileAttributesW(target.c_str());
  if (error.code != ERROR_ACCESS_DENIED || attrs == INVALID_FILE_ATTRIBUTES ||
      !(attrs & FILE_ATTRIBUTE_READONLY) || (attrs & FILE_ATTRIBUTE_DIRECTORY))
    return error;
  if (!SetFileAttributesW(target.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY)) return error;
  if (DeleteFileW(target.c_str())) return std::nullopt;
  error = LastError("DeleteFileW");
  SetFileAttributesW(target.c_str(), attrs);
  return error;
}

}  // namespace win32
