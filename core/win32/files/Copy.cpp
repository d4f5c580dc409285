// Copying through a hidden temporary file and putting it in place, so a
// destination is always either the old file or the new one, whole.
#include <memory>

#include "core/win32/Handles.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::Status;

namespace {

// Measured under Wine against CopyFileW and a flush: 256 KiB matched it where
// 1 MiB chunks were some 15% slower (the flush of larger writes waits longer).
constexpr DWORD kChunk = 256 * 1024;

// Writes all of `size` bytes or reports why not.
bool WriteAll(HANDLE file, const char* data, DWORD size) {
  while (size > 0) {
    DWORD put = 0;
    if (!WriteFile(file, data, size, &put, nullptr)) return false;
    data += put;
    size -= put;
  }
  return true;
}

// The temporary file while it is being written: deleted unless Keep() is called.
class NewFile {
 public:
  explicit NewFile(std::wstring path) : path_(std::move(path)) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (kept_ || !handle_.IsValid()) return;
    // Through the handle, so what goes is surely the file this call created.
    FILE_DISPOSITION_INFO dispose = {TRUE};
    bool marked =
        SetFileInformationByHandle(handle_.Get(), FileDispositionInfo, &dispose, sizeof dispose);
    handle_.Reset();
    if (!marked) DeleteFileW(path_.c_str());
  }

  bool Create() {
    handle_.Reset(CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr));
    return handle_.IsValid();
  }
  HANDLE Get() const { return handle_.Get(); }
  void Keep() {
    kept_ = true;
    handle_.Reset();
  }

 private:
  std::wstring path_;
  UniqueHandle handle_;
  bool kept_ = false;
};

constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_TEMPORARY;

// Leaves the file in place with the attributes it must show (those of the file
// it replaced, or its own without "hidden"); Wine's ReplaceFileW keeps the
// replacement's own, so this is not left to it.
Status ShowAttributes(const std::wstring& path, DWORD wanted) {
  wanted &= kSettableAttributes;
  DWORD now = GetFileAttributesW(path.c_str());
  if (now == INVALID_FILE_ATTRIBUTES) return LastError("GetFileAttributesW");
  if ((now & kSettableAttributes) == wanted) return std::nullopt;
  if (!SetFileAttributesW(path.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL))
    return LastError("SetFileAttributesW");
  return std::nullopt;
}

// Wine's ReplaceFileW (8.0) overruns a fixed buffer on its stack when the
// replaced file's name is MAX_PATH characters or longer; Windows' takes any.
bool ReplaceFileTakesLongNames() {
  static const bool wine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return !wine;
}

// The replacement where ReplaceFileW cannot be used: the same refusals (a
// read-only file, one held open without sharing), then a move over it.
Status ReplaceByMove(const std::wstring& from, const std::wstring& to, DWORD existing) {
  if (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
    return ErrorFromCode("MoveFileExW", ERROR_ACCESS_DENIED);
  {
    UniqueHandle check(CreateFileW(to.c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!check.IsValid()) return LastError("CreateFileW");
  }
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return LastError("MoveFileExW");
  return std::nullopt;
}

}  // namespace

Status Win32Files::CopyToTemporary(const std::string& source, const std::string& temporary) {
  UniqueHandle from(CreateFileW(paths::ApiPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from.IsValid()) return LastError("CreateFileW");
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(from.Get(), &info))
    return LastError("GetFileInformationByHandle");

  NewFile to(paths::ApiPath(temporary));
  if (!to.Create()) return LastError("CreateFileW");
  // Reserving the whole size first makes a full disk fail at once, before any
  // data is written; a file system that cannot reserve simply goes on.
  FILE_ALLOCATION_INFO reserve;
  reserve.AllocationSize.QuadPart =
      static_cast<LONGLONG>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  if (reserve.AllocationSize.QuadPart > 0 &&
      !SetFileInformationByHandle(to.Get(), FileAllocationInfo, &reserve, sizeof reserve) &&
      GetLastError() == ERROR_DISK_FULL)
    return LastError("SetFileInformationByHandle");

  auto buffer = std::make_unique<char[]>(kChunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from.Get(), buffer.get(), kChunk, &got, nullptr)) return LastError("ReadFile");
    if (got == 0) break;
    if (!WriteAll(to.Get(), buffer.get(), got)) return LastError("WriteFile");
  }
  // The pack's own date, as a copy keeps it.
  SetFileTime(to.Get(), nullptr, nullptr, &info.ftLastWriteTime);
  if (!FlushFileBuffers(to.Get())) return LastError("FlushFileBuffers");
  to.Keep();
  return std::nullopt;
}

// Where there is no destination yet the temporary file is moved; otherwise
// ReplaceFileW passes the replaced file's attributes and security to the new
// one, and a read-only file or one held open without sharing refuses.
Status Win32Files::PutInPlace(const std::string& temporary, const std::string& destination) {
  std::wstring from = paths::ApiPath(temporary);
  std::wstring to = paths::ApiPath(destination);
  DWORD existing = GetFileAttributesW(to.c_str());
  if (existing == INVALID_FILE_ATTRIBUTES) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
      return LastError("MoveFileExW");
    DWORD moved = GetFileAttributesW(to.c_str());
    if (moved == INVALID_FILE_ATTRIBUTES) return LastError("GetFileAttributesW");
    return ShowAttributes(to, moved & ~FILE_ATTRIBUTE_HIDDEN);
  }
  if (to.size() >= MAX_PATH && !ReplaceFileTakesLongNames()) {
    if (Status moved = ReplaceByMove(from, to, existing)) return moved;
  } else if (!ReplaceFileW(to.c_str(), from.c_str(), nullptr, 0, nullptr, nullptr)) {
    DWORD code = GetLastError();
    // The old file went but the new one could not take its name: finish the move.
    if (code != ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
        GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES ||
        !MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
      return ErrorFromCode("ReplaceFileW", code);
  }
  return ShowAttributes(to, existing);
}

// Only the wizard's own temporary files come here, so one left read-only is
// made deletable first (and left as it was if it still will not go).
Status Win32Files::Remove(const std::string& path) {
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
