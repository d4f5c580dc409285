// Times SHA-256 through CNG over one 64 MB file in 256 KiB chunks, beside a plain read
// of the same file, a CopyFileW and flush of it, and the unbuffered read-back.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/files/Sha256.h"
#include "core/win32/Clock.h"
#include "core/win32/Handles.h"
#include "core/win32/files/ReadBack.h"
#include "tests/win32/Disk.h"

namespace {

using win32::Seconds;

// The buffer in main has this size too, and HashOnly steps by it, so Update gets pieces of the
// same size whether the bytes come from the file or from memory.
constexpr DWORD kChunk = 256 * 1024;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "sha256_bench: %s (error %lu)\n", what.c_str(), GetLastError());
  std::exit(1);
}

// Takes a copy, so sorting leaves the caller's samples in the order they were run. Needs at least
// one sample: {3, 1, 2} gives v[1] = 2 once sorted, {1, 2, 3, 4} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Reads the file in chunks as the copy does; hashes each chunk when asked.
double Read(const std::string& path, std::vector<char>& buffer, bool hash) {
  double start = Seconds();
  win32::UniqueHandle file(CreateFileW(ondisk::Raw(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) Fail("CreateFileW");
  // Created and finished even when `hash` is false, so the two kinds of read differ only by their
  // Update calls.
  files::Result<files::Sha256> sha = files::Sha256::Create();
  if (!sha.ok()) Fail(sha.error.api);
  DWORD got = 0;
  // The end of the file is a successful read of 0 bytes, so the loop runs once more after the last
  // data, and that last Update gets an empty chunk.
  do {
    if (!ReadFile(file.Get(), buffer.data(), kChunk, &got, nullptr)) Fail("ReadFile");
    if (hash && sha.value->Update(buffer.data(), got)) Fail("Update");
  } while (got > 0);
  if (!sha.value->Final().ok()) Fail("Final");
  return Seconds() - start;
}

// The hash alone, over the bytes already in memory.
double HashOnly(const std::string& bytes) {
  double start = Seconds();
  files::Result<files::Sha256> sha = files::Sha256::Create();
  if (!sha.ok()) Fail(sha.error.api);
  // The last piece may be shorter: 600 KiB would go in as 256, 256 and 88.
  for (std::size_t at = 0; at < bytes.size(); at += kChunk)
    if (sha.value->Update(bytes.data() + at, std::min<std::size_t>(kChunk, bytes.size() - at))) Fail("Update");
  if (!sha.value->Final().ok()) Fail("Final");
  return Seconds() - start;
}

double CopyAndFlush(const std::string& from, const std::string& to) {
  // Done before the clock starts, so each timed copy makes a new file. The result is ignored
  // because the first round has nothing to delete.
  DeleteFileW(ondisk::Raw(to).c_str());
  double start = Seconds();
  if (!CopyFileW(ondisk::Raw(from).c_str(), ondisk::Raw(to).c_str(), FALSE)) Fail("CopyFileW");
  // CopyFileW hands back no handle, and FlushFileBuffers needs one opened for writing, so the copy
  // is opened again within the timed span.
  win32::UniqueHandle copy(CreateFileW(ondisk::Raw(to).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!copy.IsValid() || !FlushFileBuffers(copy.Get())) Fail("FlushFileBuffers");
  return Seconds() - start;
}

double ReadBack(const std::string& path) {
  double start = Seconds();
  if (!win32::HashFileUnbuffered(path).ok()) Fail("HashFileUnbuffered");
  return Seconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, and max raises that to 1, so Median always has a
  // sample.
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const std::size_t megabytes = argc > 2 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))) : 64;

  ondisk::TempFolder root("sha256-bench");
  const std::string source = root.Path() + "\\source.ace", target = root.Path() + "\\copy.ace";
  const std::string bytes = ondisk::Pattern(megabytes << 20, 11);
  if (!ondisk::WriteRaw(source, bytes)) Fail("write " + source);
  std::vector<char> buffer(kChunk);

  std::printf("SHA-256 benchmark: one file of %zu MB in %u KiB chunks, %d repetitions, folder %s\n", megabytes,
              static_cast<unsigned>(kChunk / 1024), repetitions, root.Path().c_str());
  Read(source, buffer, true);  // untimed: the file in the cache, CNG opened
  std::vector<double> hash, read, readHash, copy, back;
  for (int i = 0; i < repetitions; ++i) {
    // The order turns each time so no method always follows the same one.
    for (int k = 0; k < 5; ++k) {
      // Round 0 runs cases 0 to 4, round 1 runs 1, 2, 3, 4, 0. Case 4 reads the file that case 3
      // writes: round 0 copies first, and round 4, which opens with the read-back, finds the copy
      // of round 3.
      switch ((i + k) % 5) {
        case 0: hash.push_back(HashOnly(bytes)); break;
        case 1: read.push_back(Read(source, buffer, false)); break;
        case 2: readHash.push_back(Read(source, buffer, true)); break;
        case 3: copy.push_back(CopyAndFlush(source, target)); break;
        case 4: back.push_back(ReadBack(target)); break;
      }
    }
  }
  const double mb = static_cast<double>(megabytes);
  auto row = [&](const char* what, const std::vector<double>& s) {
    std::printf("  %-44s median %8.1f MB/s  (%.3f s)\n", what, mb / Median(s), Median(s));
  };
  row("SHA-256 (CNG) over memory", hash);
  row("plain read (ReadFile, cached)", read);
  row("read and SHA-256 in one pass", readHash);
  row("CopyFileW + FlushFileBuffers", copy);
  row("unbuffered read-back with SHA-256", back);
  // The ratios below add medians measured apart, not one combined run: a copy of 0.40 s and a hash
  // of 0.16 s give 0.56 / 0.40 = 1.40.
  double c = Median(copy);
  std::printf("  CopyFileW + flush with the hash added to it: %.2f x CopyFileW + flush (target <= 1.5)\n",
              (c + Median(hash)) / c);
  std::printf("  and with the read-back after it as well:      %.2f x\n", (c + Median(hash) + Median(back)) / c);
  return 0;
}
