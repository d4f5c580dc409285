// The unbuffered read-back: the file's bytes from the disk, hashed as they arrive.
#include "core/win32/files/ReadBack.h"

#include <cstring>

#include "core/win32/Handles.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Paths.h"

namespace win32 {

using files::Digest;
using files::Result;

namespace {

// An unbuffered read needs a buffer, an offset and a length that are multiples of
// the sector size. VirtualAlloc's 64 KiB-aligned memory and 1 MiB reads are, for any
// sector size up to 64 KiB, so the sector size need not be asked for; only the
// last read, at the end of the file, returns less.
constexpr DWORD kChunk = 1024 * 1024;

class AlignedBuffer {
 public:
  explicit AlignedBuffer(DWORD size)
      : data_(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  ~AlignedBuffer() {
    if (data_) VirtualFree(data_, 0, MEM_RELEASE);
  }
  void* Get() const { return data_; }

 private:
  void* data_;
};

}  // namespace

Result<Digest> HashFileUnbuffered(const std::string& utf8Path) {
  paths::QuietErrors quiet;
  // Others may read it meanwhile, but not write: the digest is of one state of the file.
  UniqueHandle file(CreateFileW(paths::ApiPath(utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) return Result<Digest>::Fail(LastError("CreateFileW"));
  AlignedBuffer buffer(kChunk);
  if (!buffer.Get()) return Result<Digest>::Fail(LastError("VirtualAlloc"));
  Result<files::Sha256> hash = files::Sha256::Create();
  if (!hash.ok()) return Result<Digest>::Fail(std::move(hash.error));
  // A short read is the tail; reading on from its unaligned end would be refused.
  for (DWORD got = kChunk; got == kChunk;) {
    if (!ReadFile(file.Get(), buffer.Get(), kChunk, &got, nullptr))
      return Result<Digest>::Fail(LastError("ReadFile"));
    if (files::Status failed = hash.value->Update(buffer.Get(), got)) return Result<Digest>::Fail(std::move(*failed));
  }
  return hash.value->Final();
}

files::Status CompareUnbuffered(HANDLE source, const std::string& utf8Path, bool& same) {
  paths::QuietErrors quiet;
  same = false;
  UniqueHandle file(CreateFileW(paths::ApiPath(utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) return LastError("CreateFileW");
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) return LastError("SetFilePointerEx");
  AlignedBuffer placed(kChunk), original(kChunk);
  if (!placed.Get() || !original.Get()) return LastError("VirtualAlloc");
  for (DWORD got = kChunk; got == kChunk;) {
    if (!ReadFile(file.Get(), placed.Get(), kChunk, &got, nullptr)) return LastError("ReadFile");
    // The source read to the same length, and one byte more at the end: it must have no more.
    const DWORD wanted = got == kChunk ? kChunk : got + 1;
    DWORD read = 0;
    for (DWORD piece = 0; read < wanted; read += piece) {
      if (!ReadFile(source, static_cast<char*>(original.Get()) + read, wanted - read, &piece, nullptr))
        return LastError("ReadFile");
      if (piece == 0) break;
    }
    if (read != got || std::memcmp(placed.Get(), original.Get(), got) != 0) return std::nullopt;
  }
  same = true;
  return std::nullopt;
}

}  // namespace win32
