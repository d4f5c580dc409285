// Benchmark, not run by default: CopyToTemporary against CopyFileW followed by a
// flush, for four 64 MB files. From the build folder, run tests/win32/win32_tests.exe
// through ../../scripts/wine-emu with the arguments
//   --gtest_also_run_disabled_tests --gtest_filter='CopyBench.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/Median.h"
#include "core/win32/Clock.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/files/Win32Files.h"

namespace {

using bench::Median;
using win32::Seconds;

TEST(CopyBench, DISABLED_FourLargeFilesAgainstCopyFileAndFlush) {
  constexpr int kFiles = 4;
  constexpr int kMegabytes = 64;
  constexpr int kRounds = 9;
  wchar_t temp[MAX_PATH + 1];
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  // The process id keeps two runs apart, as CreateDirectoryW fails on a folder that exists.
  std::wstring folder =
      std::wstring(temp) + L"copy_bench_" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));

  std::vector<std::wstring> sources, targets;
  std::string block(1 << 20, '\0');
  for (int i = 0; i < kFiles; ++i) {
    sources.push_back(folder + L"\\source" + std::to_wstring(i) + L".ace");
    targets.push_back(folder + L"\\target" + std::to_wstring(i) + L".tmp");
    win32::UniqueHandle file(
        CreateFileW(sources.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.IsValid());
    for (int m = 0; m < kMegabytes; ++m) {
      // The bytes depend on the place, the megabyte and the file: block 2 of file 1 begins with 0
      // * 31 + 2 * 7 + 1 = 15.
      for (std::size_t k = 0; k < block.size(); ++k)
        block[k] = static_cast<char>(k * 31 + m * 7 + i);
      DWORD put = 0;
      ASSERT_TRUE(
          WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr));
    }
    // The sources are flushed before any timing, so their pending writes do not fall into the
    // first round.
    FlushFileBuffers(file.Get());
  }
  // DeleteFileW refuses a read-only file, so the attributes are reset first. Results are ignored
  // because the first call finds no targets yet.
  auto clear = [&] {
    for (const std::wstring& t : targets) {
      SetFileAttributesW(t.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(t.c_str());
    }
  };

  win32::Win32Files fs;
  auto reference = [&] {
    for (int i = 0; i < kFiles; ++i) {
      // TRUE makes CopyFileW fail on an existing target, so clear has to run before each turn.
      ASSERT_TRUE(CopyFileW(sources[i].c_str(), targets[i].c_str(), TRUE));
      // FlushFileBuffers needs a handle with write access, and CopyFileW leaves none open, so the
      // copy is opened again.
      win32::UniqueHandle copy(
          CreateFileW(targets[i].c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(copy.IsValid() && FlushFileBuffers(copy.Get()));
    }
  };
  auto ours = [&] {
    for (int i = 0; i < kFiles; ++i)
      ASSERT_EQ(fs.CopyToTemporary(win32::Narrow(sources[i]), win32::Narrow(targets[i])),
                std::nullopt);
  };

  // Alternating which goes first, so neither always meets a busier disk.
  std::vector<double> referenceTimes, ourTimes;
  for (int round = 0; round < kRounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      // Round 0 runs the reference and then ours, round 1 ours and then the reference.
      bool mine = (round + turn) % 2 == 1;
      // Deleting the last turn's targets stays outside the measured time.
      clear();
      double start = Seconds();
      if (mine)
        ours();
      else
        reference();
      (mine ? ourTimes : referenceTimes).push_back(Seconds() - start);
    }
  }
  clear();
  for (const std::wstring& s : sources) DeleteFileW(s.c_str());
  RemoveDirectoryW(folder.c_str());

  // The median keeps one slow round from moving the result. A ratio below 1 means CopyToTemporary
  // took less time.
  double ref = Median(referenceTimes), mine = Median(ourTimes);
  std::printf(
      "CopyFileW + flush: %.3f s, CopyToTemporary: %.3f s (medians of %d rounds of %d x %d MB), "
      "ratio %.2f\n",
      ref, mine, kRounds, kFiles, kMegabytes, mine / ref);
  RecordProperty("ratio", std::to_string(mine / ref));
}

}  // namespace
