// The least work a checked run of the pack must do, as a program of its own to time beside
// Setup.exe: every byte read once through CNG's SHA-256 where it must be checked, the four rows at
// once on threads, each written file flushed and put in place whole, then compared read back.
//
// usage: checked_floor.exe install PACK ROUTE STORE   the pack's files hashed as they are copied,
//                                                    each file they replace hashed as it is kept
//        checked_floor.exe again ROUTE STORE          each file in place hashed, against the record
//        checked_floor.exe uninstall ROUTE STORE      each route file hashed, each kept file hashed
//                                                    as it is copied back
// STORE holds the kept files and a record of the digests, as the store does for Setup.exe.
#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "install/Pack.h"

namespace {

constexpr DWORD kChunk = 256 * 1024;
BCRYPT_ALG_HANDLE sha256 = nullptr;  // opened before any thread starts
constexpr std::size_t kRows = install::kPackFiles.size();
using Digest = std::array<unsigned char, 32>;

[[noreturn]] void Fail(const char* what, const std::wstring& path) {
  std::fprintf(stderr, "checked_floor: %s %ls (error %lu)\n", what, path.c_str(), GetLastError());
  ExitProcess(1);
}

std::wstring Widen(const char* text) {
  std::wstring out;
  while (*text) out += static_cast<wchar_t>(*text++);
  return out;
}

// 1 MiB buffers aligned for unbuffered reads.
struct Buffer {
  unsigned char* data =
      static_cast<unsigned char*>(VirtualAlloc(nullptr, kChunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { VirtualFree(data, 0, MEM_RELEASE); }
};

HANDLE Open(const std::wstring& path, bool unbuffered) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN | (unbuffered ? FILE_FLAG_NO_BUFFERING : 0), nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail("open", path);
  return h;
}

// One read of `from` through SHA-256; with `to`, each chunk is written there as it is hashed,
// and the copy flushed and closed.
Digest HashedRead(const std::wstring& from, const std::wstring* to, bool unbuffered) {
  HANDLE in = Open(from, unbuffered);
  HANDLE out = INVALID_HANDLE_VALUE;
  if (to) {
    out = CreateFileW(to->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (out == INVALID_HANDLE_VALUE) Fail("create", *to);
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCryptCreateHash(sha256, &hash, nullptr, 0, nullptr, 0, 0) != 0) Fail("hash", from);
  Buffer buffer;
  for (DWORD got = kChunk; got == kChunk;) {
    if (!ReadFile(in, buffer.data, kChunk, &got, nullptr)) Fail("read", from);
    if (BCryptHashData(hash, buffer.data, got, 0) != 0) Fail("hash", from);
    DWORD put = 0;
    if (to && got && (!WriteFile(out, buffer.data, got, &put, nullptr) || put != got)) Fail("write", *to);
  }
  Digest digest;
  if (BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) != 0) Fail("hash", from);
  BCryptDestroyHash(hash);
  CloseHandle(in);
  if (to && (!FlushFileBuffers(out) || !CloseHandle(out))) Fail("flush", *to);
  return digest;
}

// The placed file read past the cache and compared byte for byte with what it was copied from.
void CompareBack(const std::wstring& placed, const std::wstring& original) {
  HANDLE a = Open(placed, true), b = Open(original, false);
  Buffer x, y;
  for (DWORD got = kChunk; got == kChunk;) {
    DWORD other = 0;
    if (!ReadFile(a, x.data, kChunk, &got, nullptr) || !ReadFile(b, y.data, kChunk, &other, nullptr))
      Fail("read back", placed);
    if (got != other || std::memcmp(x.data, y.data, got) != 0) Fail("differs from its source:", placed);
  }
  CloseHandle(a);
  CloseHandle(b);
}

// Each task on a thread of its own, all at once; returns when all are done.
template <class Task>
void AtOnce(std::vector<Task>& tasks) {
  std::vector<HANDLE> threads;
  for (Task& task : tasks) {
    auto run = [](void* t) -> DWORD {
      (*static_cast<Task*>(t))();
      return 0;
    };
    HANDLE h = CreateThread(nullptr, 0, run, &task, 0, nullptr);
    if (!h) Fail("start a thread", L"");
    threads.push_back(h);
  }
  WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
  for (HANDLE h : threads) CloseHandle(h);
}

struct Task {
  void (*body)(std::size_t row);
  std::size_t row;
  void operator()() const { body(row); }
};

// What a row held before (empty digest: nothing) and holds now, one line a row.
struct Record {
  std::array<Digest, kRows> now{}, before{};
  std::array<bool, kRows> kept{};
};

std::wstring pack, route, store;
Record record;

std::wstring Destination(std::size_t row) { return route + Widen(install::kPackFiles[row].destination); }
// "~name.setup-tmp" beside the destination, as Setup.exe names its temporaries.
std::wstring Temporary(std::size_t row) {
  const std::wstring to = Destination(row);
  const std::size_t name = to.find_last_of(L'\\') + 1;
  return to.substr(0, name) + L"~" + to.substr(name) + L".setup-tmp";
}
std::wstring Kept(std::size_t row) { return store + L"\\" + std::to_wstring(row); }
std::wstring RecordPath() { return store + L"\\record"; }

void SaveRecord() {
  const std::wstring path = RecordPath();
  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  if (out == INVALID_HANDLE_VALUE || !WriteFile(out, &record, sizeof record, &put, nullptr) ||
      put != sizeof record || !FlushFileBuffers(out) || !CloseHandle(out))
    Fail("write", path);
}

void LoadRecord() {
  const std::wstring path = RecordPath();
  HANDLE in = Open(path, false);
  DWORD got = 0;
  if (!ReadFile(in, &record, sizeof record, &got, nullptr) || got != sizeof record) Fail("read", path);
  CloseHandle(in);
}

void PutInPlace(const std::wstring& from, const std::wstring& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Fail("put in place", to);
}

void Run(std::vector<Task> tasks) { AtOnce(tasks); }

std::vector<Task> EachRow(void (*body)(std::size_t)) {
  std::vector<Task> tasks;
  for (std::size_t row = 0; row < kRows; ++row) tasks.push_back({body, row});
  return tasks;
}

void Install() {
  std::vector<Task> tasks = EachRow([](std::size_t row) {
    const std::wstring to = Temporary(row);
    record.now[row] = HashedRead(pack + L"\\" + Widen(install::kPackFiles[row].source), &to, false);
  });
  for (std::size_t row = 0; row < kRows; ++row)
    if (GetFileAttributesW(Destination(row).c_str()) != INVALID_FILE_ATTRIBUTES)
      tasks.push_back({[](std::size_t r) {
                         const std::wstring to = Kept(r) + L".tmp";
                         record.before[r] = HashedRead(Destination(r), &to, false);
                         record.kept[r] = true;
                         PutInPlace(to, Kept(r));
                       },
                       row});
  Run(std::move(tasks));
  SaveRecord();
  for (std::size_t row = 0; row < kRows; ++row) PutInPlace(Temporary(row), Destination(row));
  Run(EachRow([](std::size_t row) {
    CompareBack(Destination(row), pack + L"\\" + Widen(install::kPackFiles[row].source));
  }));
}

void Again() {
  LoadRecord();
  Run(EachRow([](std::size_t row) {
    if (HashedRead(Destination(row), nullptr, true) != record.now[row]) Fail("not the pack's:", Destination(row));
  }));
}

void Uninstall() {
  LoadRecord();
  std::vector<Task> tasks = EachRow([](std::size_t row) {
    if (HashedRead(Destination(row), nullptr, true) != record.now[row]) Fail("not the pack's:", Destination(row));
  });
  for (std::size_t row = 0; row < kRows; ++row)
    if (record.kept[row])
      tasks.push_back({[](std::size_t r) {
                         const std::wstring to = Temporary(r);
                         if (HashedRead(Kept(r), &to, false) != record.before[r]) Fail("damaged:", Kept(r));
                       },
                       row});
  Run(std::move(tasks));
  for (std::size_t row = 0; row < kRows; ++row) {
    if (record.kept[row]) PutInPlace(Temporary(row), Destination(row));
    else if (!DeleteFileW(Destination(row).c_str())) Fail("remove", Destination(row));
  }
  Run(EachRow([](std::size_t row) {
    if (record.kept[row]) CompareBack(Destination(row), Kept(row));
  }));
  for (std::size_t row = 0; row < kRows; ++row)
    if (record.kept[row] && !DeleteFileW(Kept(row).c_str())) Fail("remove", Kept(row));
  if (!DeleteFileW(RecordPath().c_str())) Fail("remove", RecordPath());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (BCryptOpenAlgorithmProvider(&sha256, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) Fail("open SHA-256", L"");
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"install" && argc == 5) {
    pack = argv[2], route = argv[3], store = argv[4];
    Install();
  } else if ((mode == L"again" || mode == L"uninstall") && argc == 4) {
    route = argv[2], store = argv[3];
    mode == L"again" ? Again() : Uninstall();
  } else {
    std::fprintf(stderr, "usage: checked_floor.exe install PACK ROUTE STORE | again ROUTE STORE | uninstall ROUTE STORE\n");
    return 2;
  }
  return 0;
}
