// The log and the result file on a real disk: default names, numbering, whole results, missing
// folders, and links at their names.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Disk.h"
#include "core/files/Hex.h"
#include "core/win32/Strings.h"
#include "core/win32/files/Output.h"

namespace {

using ondisk::TempFolder;
using Names = std::vector<std::string>;

// Drives the functions that create logs and write result files against real folders, then reads
// those folders back through the ondisk helpers to see which names and bytes are there. Tests of
// the default log first point TMP and TEMP at a folder of their own. Those that predict its name
// also take the local date before and after the calls, since the name carries the day. Failures
// are judged by the error code and by what is left on disk, so a refused call that still made or
// changed a file is caught.
std::string Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  // Ten characters and the null need 11 of the 16, as in 2024-05-06.
  char text[16];
  wsprintfA(text, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
  return text;
}

// The temporary folder of this test process, where the default log goes, for the test's time.
class TemporaryFolderAt {
 public:
  // Keeps both old values before it overwrites them. Declare it after the TempFolder it points to:
  // destructors run in reverse order, so the variables are restored before the folder object goes.
  explicit TemporaryFolderAt(const std::string& folder) {
    for (const wchar_t* name : kNames) {
      wchar_t value[MAX_PATH + 1];
      DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH + 1);
      // n is 0 for a variable that is missing or empty, and more than MAX_PATH when the value did
      // not fit. The buffer then holds nothing usable, so nullopt is kept instead.
      old_.push_back(n > 0 && n <= MAX_PATH ? std::optional<std::wstring>(value) : std::nullopt);
      SetEnvironmentVariableW(name, win32::Widen(folder).c_str());
    }
  }
  // A copy would restore the variables a second time, at a moment nobody expects.
  TemporaryFolderAt(const TemporaryFolderAt&) = delete;
  TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;
  ~TemporaryFolderAt() {
    // A null value removes the variable, so one that was not set before is unset again and not
    // left empty.
    for (std::size_t i = 0; i < old_.size(); ++i)
      SetEnvironmentVariableW(kNames[i], old_[i] ? old_[i]->c_str() : nullptr);
  }

 private:
  // Windows looks at TMP before TEMP when it picks the temporary folder, so redirecting one alone
  // could leave the other in charge.
  static constexpr const wchar_t* kNames[] = {L"TMP", L"TEMP"};
  // Runs parallel to kNames: entry i is the old value of name i.
  std::vector<std::optional<std::wstring>> old_;
};

// Takes 001 and 002, plants a foreign 003 by hand, and expects the next log to be 004: a taken
// number is passed over, whoever took it.
TEST(Output, DefaultLogTakesTheNextFreeNumber) {
  TempFolder temp("output-default-log");
  TemporaryFolderAt redirect(temp.Path());
  std::string before = Today();
  auto first = win32::CreateDefaultLog();
  auto second = win32::CreateDefaultLog();  // the first is still open
  ASSERT_TRUE(ondisk::WriteRaw(temp.Path() + "\\Setup Log " + Today() + " #003.txt", "someone else's"));
  auto fourth = win32::CreateDefaultLog();
  std::string after = Today();
  ASSERT_TRUE(first.ok()) << first.error.api << " " << first.error.code;
  ASSERT_TRUE(second.ok() && fourth.ok());
  // Past midnight the logs could carry either day, and the name comparisons below would fail for
  // no real reason.
  ASSERT_EQ(before, after) << "the date changed during the test; run it again";

  std::string stem = "Setup Log " + before + " #";
  EXPECT_EQ(first.value->Path(), temp.Path() + "\\" + stem + "001.txt");
  EXPECT_EQ(second.value->Path(), temp.Path() + "\\" + stem + "002.txt");
  EXPECT_EQ(fourth.value->Path(), temp.Path() + "\\" + stem + "004.txt");
  // The exact list also shows that no probe or temporary file was left beside the four.
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()),
            (Names{stem + "001.txt", stem + "002.txt", stem + "003.txt", stem + "004.txt"}));
  EXPECT_EQ(ondisk::ReadRaw(temp.Path() + "\\" + stem + "003.txt"), "someone else's");
}

TEST(Output, LogLinesReachTheFileAsTheyAreWritten) {
  TempFolder temp("output-log-lines");
  std::string path = temp.Path() + "\\my log.txt";
  ASSERT_TRUE(ondisk::WriteRaw(path, "an older, longer log that must go"));
  auto log = win32::CreateLog(path);
  ASSERT_TRUE(log.ok()) << log.error.api << " " << log.error.code;
  EXPECT_EQ(log.value->Path(), path);
  // Creating the log already empties the old file, before the first line is appended.
  EXPECT_EQ(ondisk::ReadRaw(path), "");

  // The ñ is two bytes in UTF-8, so any conversion on the way to the disk would show. The line
  // brings its own line end.
  const std::string one = "2024-05-06 07:08:09.010  Ruta: C:\\Juegos\\ñ\r\n";
  // The value returned holds an error or nothing, so false means the line was written.
  EXPECT_FALSE(log.value->Append(one));
  // Read while the log is still open: nothing waits in a buffer of ours.
  EXPECT_EQ(ondisk::ReadRaw(path), one);
  EXPECT_FALSE(log.value->Append("second\r\n"));
  EXPECT_EQ(ondisk::ReadRaw(path), one + "second\r\n") << "UTF-8 as given, no byte order mark";
}

TEST(Output, LogInAMissingFolderFails) {
  TempFolder temp("output-log-missing");
  auto given = win32::CreateLog(temp.Path() + "\\no such folder\\setup.log");
  ASSERT_FALSE(given.ok());
  EXPECT_EQ(given.error.api, "CreateFileW");
  EXPECT_EQ(given.error.code, ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(given.error.reason.empty());

  // This folder is never made, so the default log has to fail too and may not create it.
  TemporaryFolderAt redirect(temp.Path() + "\\gone");
  auto fallback = win32::CreateDefaultLog();
  ASSERT_FALSE(fallback.ok());
  EXPECT_EQ(fallback.error.code, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), Names{});
}

TEST(Output, ResultIsWrittenWholeOverAnOldOne) {
  TempFolder temp("output-result");
  std::string path = temp.Path() + "\\result.json";
  // Far longer than the new text: a write over it without cutting the file would leave a tail of
  // x.
  ASSERT_TRUE(ondisk::WriteRaw(path, std::string(100000, 'x')));
  SetFileAttributesW(ondisk::Raw(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
  const std::string text = "{\n  \"outcome\": \"installed\"\n}\n";

  EXPECT_FALSE(win32::CheckResultFile(path));
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), Names{"result.json"}) << "the check leaves nothing";
  EXPECT_EQ(ondisk::SizeOf(path), 100000u) << "the check does not touch the old file";

  // The old file is hidden and longer, and after the write neither its attribute nor its tail may
  // remain.
  EXPECT_FALSE(win32::WriteResultFile(path, text));
  EXPECT_EQ(ondisk::ReadRaw(path), text);
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), Names{"result.json"});
  EXPECT_FALSE(ondisk::Attributes(path) & FILE_ATTRIBUTE_HIDDEN);

  // With no old file to replace, the result must still end up visible.
  std::string fresh = temp.Path() + "\\new result.json";
  EXPECT_FALSE(win32::WriteResultFile(fresh, text));
  EXPECT_EQ(ondisk::ReadRaw(fresh), text);
  EXPECT_FALSE(ondisk::Attributes(fresh) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(Output, ResultThatCannotBePutInPlaceFailsAndLeavesNothing) {
  TempFolder temp("output-result-fails");
  std::string missing = temp.Path() + "\\no such folder\\result.json";
  // Both calls run while the list is built, the check first. They must give the same code, so that
  // an early check foretells what the write would say.
  for (files::Status status : {win32::CheckResultFile(missing), win32::WriteResultFile(missing, "{}")}) {
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, ERROR_PATH_NOT_FOUND);
  }
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), Names{});

  // A read-only result of an earlier run, and a folder where the file should be.
  std::string locked = temp.Path() + "\\locked.json";
  ASSERT_TRUE(ondisk::WriteRaw(locked, "old"));
  SetFileAttributesW(ondisk::Raw(locked).c_str(), FILE_ATTRIBUTE_READONLY);
  std::string folder = temp.Path() + "\\folder.json";
  ASSERT_TRUE(ondisk::MakeFolders(folder));
  for (const std::string& path : {locked, folder}) {
    SCOPED_TRACE(path);
    files::Status check = win32::CheckResultFile(path);
    files::Status write = win32::WriteResultFile(path, "{}");
    ASSERT_TRUE(check && write);
    EXPECT_EQ(check->code, ERROR_ACCESS_DENIED);
    EXPECT_EQ(write->code, ERROR_ACCESS_DENIED);
  }
  // The failed write must not have cut or replaced the old result.
  EXPECT_EQ(ondisk::ReadRaw(locked), "old");
  // FilesUnder gives files and not folders, so folder.json is absent from the list although it
  // exists.
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), Names{"locked.json"});
}

// A second hard link is a way to have the run write a file the name does not show: the log and
// the result at such a name are refused, and the file the link shares is left as it was.
TEST(Output, AHardLinkAtTheLogsOrTheResultsNameIsRefusedAndItsFileUntouched) {
  TempFolder temp("output-hard-link");
  const std::string other = temp.Path() + "\\someone else's.txt";
  ASSERT_TRUE(ondisk::WriteRaw(other, "theirs"));
  const std::string log = temp.Path() + "\\setup.log", result = temp.Path() + "\\result.json";
  for (const std::string& name : {log, result})
    ASSERT_TRUE(CreateHardLinkW(ondisk::Raw(name).c_str(), ondisk::Raw(other).c_str(), nullptr)) << GetLastError();
  struct Case {
    const char* what;
    files::Status status;
  };
  // The four calls run here, before any check. CreateLog returns a result and not a status, so its
  // error is wrapped and that row is decided by the code alone.
  const Case cases[] = {
      {"CheckLog", win32::CheckLog(log)},
      {"CreateLog", win32::CreateLog(log).error},
      {"CheckResultFile", win32::CheckResultFile(result)},
      {"WriteResultFile", win32::WriteResultFile(result, "{}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.status);
    EXPECT_EQ(c.status->code, files::codes::kLinkRefused);
  }
  // The three names share one file, so a write through either link would show here.
  EXPECT_EQ(ondisk::ReadRaw(other), "theirs");
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), (Names{"result.json", "setup.log", "someone else's.txt"}));
}

// Every numbered name taken in advance, by files and by a link, leaves the run a name no one
// could have taken: a random one, new, and nothing that was there is touched.
TEST(Output, DefaultLogPastEveryTakenNumberIsANewFileWithARandomName) {
  TempFolder temp("output-default-taken");
  TemporaryFolderAt redirect(temp.Path());
  const std::string before = Today(), stem = temp.Path() + "\\Setup Log " + before + " #";
  const std::string other = temp.Path() + "\\theirs.txt";
  ASSERT_TRUE(ondisk::WriteRaw(other, "theirs")) << GetLastError() << other;
  ASSERT_TRUE(CreateHardLinkW(ondisk::Raw(stem + "001.txt").c_str(), ondisk::Raw(other).c_str(), nullptr));
  // 2 to 999 are 998 files; with the link at 001, all 999 numbers are taken.
  for (int n = 2; n <= 999; ++n) {
    char number[8];
    wsprintfA(number, "%03d", n);
    ASSERT_TRUE(ondisk::WriteRaw(stem + number + ".txt", "taken"));
  }
  auto first = win32::CreateDefaultLog();
  auto second = win32::CreateDefaultLog();
  ASSERT_EQ(before, Today()) << "the date changed during the test; run it again";
  ASSERT_TRUE(first.ok() && second.ok()) << first.error.api << " " << first.error.code;
  // Pointers let one loop look at both logs in place.
  for (const auto* log : {&*first.value, &*second.value}) {
    const std::string& path = log->Path();
    SCOPED_TRACE(path);
    // After the stem come 16 hexadecimal digits and the four characters of .txt.
    ASSERT_EQ(path.size(), stem.size() + 16 + 4);
    EXPECT_EQ(path.substr(0, stem.size()), stem);
    EXPECT_EQ(path.substr(path.size() - 4), ".txt");
    EXPECT_TRUE(files::IsHex(path.substr(stem.size(), 16)));
    EXPECT_EQ(ondisk::ReadRaw(path), "");
  }
  EXPECT_NE(first.value->Path(), second.value->Path());
  EXPECT_EQ(ondisk::ReadRaw(other), "theirs");
  EXPECT_EQ(ondisk::ReadRaw(stem + "001.txt"), "theirs");
  // The shared file, the 999 numbered names and the two new logs make 1002.
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()).size(), 1u + 999u + 2u);
}

}  // namespace
