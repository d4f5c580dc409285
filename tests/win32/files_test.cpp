// Win32Files against real files, folders and drives, under Wine (see
// tests/prepare-wine-prefix.sh for drives q: and f:).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Disk.h"
#include "core/files/Ascii.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/files/Win32Files.h"

namespace {

using win32::Narrow;
using win32::Widen;
using Names = std::vector<std::string>;

using ondisk::Attributes;
using ondisk::Exists;
using ondisk::Pattern;
using ondisk::Raw;
using ondisk::ReadRaw;

// Turns the helper's bool into a test failure that shows the path and the system's error. The
// assertion ends this function, not the test that called it.
void WriteRaw(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(ondisk::WriteRaw(path, bytes)) << path << ": error " << GetLastError();
}

void MakeFolder(const std::string& path) {
  ASSERT_TRUE(CreateDirectoryW(Raw(path).c_str(), nullptr)) << path << ": error " << GetLastError();
}

// A fresh folder of its own under the temporary folder for each test.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    std::wstring base = temp;
    // GetTempPathW ends its path with a backslash; it is dropped so that the join below puts in
    // exactly one.
    if (base.back() == L'\\') base.pop_back();
    // Counts up to the first free name: with process 1234 it tries files_test_1234_0, then
    // files_test_1234_1 if the first is taken. An error other than ERROR_ALREADY_EXISTS ends the
    // loop through the assertion, so it cannot spin on a folder that can never be made.
    for (int i = 0;; ++i) {
      std::wstring name = base + L"\\files_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                          std::to_wstring(i);
      if (CreateDirectoryW(name.c_str(), nullptr)) {
        root = Narrow(name);
        break;
      }
      ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
  }
  void TearDown() override {
    // Some tests make root the current folder, and Windows does not remove a folder that is a
    // process's current one, so the process steps out before the tree is deleted.
    SetCurrentDirectoryW(L"C:\\");
    ondisk::RemoveTree(root);
  }

  std::string At(const std::string& relative) const { return root + "\\" + relative; }

  win32::Win32Files fs;
  std::string root;
};

// ---- where the wizard runs ----

TEST_F(FilesTest, AppFolderHoldsTheRunningExeAndCurrentFolderFollowsTheProcess) {
  std::string app = fs.AppFolder();
  ASSERT_FALSE(app.empty());
  // Callers join names with a backslash of their own, as the next check does, so the folder must
  // come without one.
  EXPECT_NE(app.back(), '\\');
  EXPECT_TRUE(Exists(app + "\\win32_tests.exe")) << app;

  ASSERT_TRUE(SetCurrentDirectoryW(Widen(root).c_str()));
  EXPECT_EQ(fs.CurrentFolder(), root);
}

// ---- reading ----

TEST_F(FilesTest, ReadBytesReadsTheWholeFileEvenWhileAnotherHasItOpenForWriting) {
  std::string bytes = Pattern(200 * 1024 + 7, 1);  // past one read chunk, with NUL bytes
  WriteRaw(At("data.bin"), bytes);
  // This handle holds write access while ReadBytes runs. Opening the file a second time works only
  // if the reader's sharing mode admits writers, so a reader that shares reading alone would fail
  // here.
  win32::UniqueHandle writer(CreateFileW(Raw(At("data.bin")).c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
  ASSERT_TRUE(writer.IsValid());

  // The limit equals the size, which must still count as within it.
  auto read = fs.ReadBytes(At("data.bin"), bytes.size());
  ASSERT_TRUE(read.ok()) << read.error.reason;
  EXPECT_TRUE(*read.value == bytes);

  WriteRaw(At("empty.txt"), "");
  // An empty file is a success with an empty text, even with a limit of 0, and not an error.
  auto empty = fs.ReadBytes(At("empty.txt"), 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty.value, "");
}

// A file is read whole up to its limit, and past it not at all, at a read chunk's edge as anywhere.
TEST_F(FilesTest, ReadBytesStopsAtItsLimit) {
  struct Case {
    std::size_t size, limit;
  };
  // The pairs sit on both sides of each edge: 65537 against 65536 is one byte too many just past a
  // full chunk, and 65536 against 65535 is too many within one. 200 * 1024 is three times 65536
  // plus 8192, so there the limit falls inside a later chunk.
  const Case cases[] = {{1, 0}, {1, 1}, {2, 1}, {65536, 65536}, {65537, 65536}, {65536, 65535},
                        {200 * 1024, 200 * 1024}, {200 * 1024 + 1, 200 * 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    const std::string bytes = Pattern(c.size, 2);
    WriteRaw(At("limited.bin"), bytes);
    auto read = fs.ReadBytes(At("limited.bin"), c.limit);
    if (c.size <= c.limit) {
      ASSERT_TRUE(read.ok()) << read.error.reason;
      EXPECT_TRUE(*read.value == bytes);
    } else {
      // One byte over the limit gives an error and no shortened text. The system has no complaint
      // of its own here, yet the error still carries a code, a call name and a reason like any
      // other.
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error.code, files::codes::kFileTooLarge);
      EXPECT_EQ(read.error.api, "ReadFile");
      EXPECT_FALSE(read.error.reason.empty());
    }
  }
}

TEST_F(FilesTest, ReadBytesOfAMissingFileCarriesTheSystemsCodeAndReason) {
  auto read = fs.ReadBytes(At("Licence_es.lic"), 1 << 20);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error.api, "CreateFileW");
  EXPECT_EQ(read.error.code, files::codes::kFileNotFound);
  EXPECT_FALSE(read.error.reason.empty());
  // The code and the failed call have fields of their own, so the reason must not contain the text
  // "Error ".
  EXPECT_EQ(read.error.reason.find("Error "), std::string::npos) << read.error.reason;
}

// Wine takes the ANSI code page from the locale variables; scripts/wine-emu
// pins LC_ALL=C.UTF-8 (1252) unless the caller set another.
TEST(AnsiToUtf8, DecodesInTheSystemsCodePage) {
  win32::Win32Files fs;
  struct Case {
    UINT codePage;
    const char* expected;
  };
  // The same two bytes, E1 and F1, are different letters in each code page, so a fixed choice of
  // page would fail on one of the two systems.
  const Case cases[] = {{1252, "áñ"}, {1251, "бс"}};
  UINT acp = GetACP();
  const Case* match = nullptr;
  for (const Case& c : cases)
    if (c.codePage == acp) match = &c;
  // Another code page is a valid setup with nothing to compare against, so the test is skipped
  // instead of failed.
  if (!match)
    GTEST_SKIP() << "ANSI code page " << acp << " has no case here; run with LC_ALL=C.UTF-8";
  EXPECT_EQ(fs.AnsiToUtf8("\xE1\xF1"), match->expected);
  // ASCII bytes mean the same in both pages, and the line ending must come through as it is,
  // without being turned into a bare newline.
  EXPECT_EQ(fs.AnsiToUtf8("plain ASCII\r\n"), "plain ASCII\r\n");
  EXPECT_EQ(fs.AnsiToUtf8(""), "");
}

// ---- folders ----

TEST_F(FilesTest, ResolveFolderGivesTheFullPathAsTheFolderIsNamed) {
  MakeFolder(At("Alpha"));
  MakeFolder(At("Alpha\\Beta"));
  WriteRaw(At("file.txt"), "x");
  // The upper-case root puts the wrong case in the parent folders too, so the answer must take
  // every part's name from the disk and not just the last one.
  const std::string upperRoot = files::ascii::Upper(root);
  std::string beta = At("Alpha\\Beta");

  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  // Repeated, trailing and forward slashes all lead to one spelling, and dots are worked out: from
  // Alpha, "." stays, ".." goes back to root, and Alpha\Beta follows. A drive's root is the
  // exception that keeps its backslash. "Al*" must give nothing, though as a search pattern it
  // would match Alpha. A file, a missing folder and an empty text give nothing either.
  const Case cases[] = {
      {root + "\\\\Alpha\\\\\\Beta", beta},
      {root + "\\Alpha\\Beta\\", beta},
      {root + "/Alpha/Beta", beta},
      {root + "\\Alpha\\.\\..\\Alpha\\Beta", beta},
      {upperRoot + "\\ALPHA\\beta", beta},
      {"c:\\", "C:\\"},
      {"c:\\\\", "C:\\"},
      {At("file.txt"), std::nullopt},
      {At("missing"), std::nullopt},
      {At("Alpha\\missing\\Beta"), std::nullopt},
      {At("Al*"), std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fs.ResolveFolder(c.text), c.expected) << c.text;

  // A relative path starts from the process's current folder, so this has to be set before the
  // last check.
  ASSERT_TRUE(SetCurrentDirectoryW(Widen(root).c_str()));
  EXPECT_EQ(fs.ResolveFolder("Alpha\\Beta"), beta);
}

TEST_F(FilesTest, ListingsAreSortedWithoutCaseAndFilesMatchThePattern) {
  // The names are created out of order and in mixed case, so the sorted lists below cannot come
  // from the order of creation.
  for (const char* folder : {"beta", "Alpha", "gamma", "Ñu"}) MakeFolder(At(folder));
  for (const char* file : {"b.ref", "A.REF", "c.txt", "d.refx", "noext"}) WriteRaw(At(file), "x");
  WriteRaw(At("hidden.ref"), "x");
  // hidden.ref fits "*.ref" and "*.*" by name, yet no expected list has it: hidden files are left
  // out.
  ASSERT_TRUE(SetFileAttributesW(Raw(At("hidden.ref")).c_str(), FILE_ATTRIBUTE_HIDDEN));

  auto folders = fs.ListFolders(root);
  ASSERT_TRUE(folders.ok()) << folders.error.reason;
  EXPECT_EQ(*folders.value, (Names{"Alpha", "beta", "gamma", "Ñu"}));

  struct Case {
    const char* pattern;
    Names expected;
  };
  // "*.ref" must not take d.refx, which the system's own search can match through a short 8.3
  // name. "*.*" takes noext although it has no dot. A pattern nothing matches is a success with an
  // empty list.
  const Case cases[] = {
      {"*.ref", {"A.REF", "b.ref"}},
      {"*.*", {"A.REF", "b.ref", "c.txt", "d.refx", "noext"}},
      {"?.txt", {"c.txt"}},
      {"*.lic", {}},
  };
  for (const Case& c : cases) {
    auto files = fs.ListFiles(root, c.pattern);
    ASSERT_TRUE(files.ok()) << c.pattern << ": " << files.error.reason;
    EXPECT_EQ(*files.value, c.expected) << c.pattern;
  }

  MakeFolder(At("empty"));
  // An empty folder is a success with no names, which a caller can tell from the error a missing
  // folder gives in the next test.
  auto none = fs.ListFolders(At("empty"));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value->empty());
}

TEST_F(FilesTest, ListingAFolderThatIsGoneGivesTheError) {
  auto folders = fs.ListFolders(At("gone"));
  ASSERT_FALSE(folders.ok());
  // The code speaks of the path and not of a file, because it is the folder to be listed that is
  // missing. Both listings must agree on it.
  EXPECT_EQ(folders.error.code, files::codes::kPathNotFound);
  EXPECT_FALSE(folders.error.reason.empty());
  auto files = fs.ListFiles(At("gone"), "*.*");
  ASSERT_FALSE(files.ok());
  EXPECT_EQ(files.error.code, files::codes::kPathNotFound);
}

TEST_F(FilesTest, ADriveRootListsItsFolders) {
  // This path already ends in a backslash, unlike the other folders listed here, so it tests how
  // the search path is joined.
  auto folders = fs.ListFolders("C:\\");
  ASSERT_TRUE(folders.ok()) << folders.error.reason;
  bool windows = false;
  for (const std::string& name : *folders.value) {
    EXPECT_NE(name, ".");
    // Once found, the flag stays true for the rest of the loop. Case is ignored because the folder
    // may be spelled Windows or windows.
    windows = windows || _stricmp(name.c_str(), "windows") == 0;
  }
  EXPECT_TRUE(windows);
}

TEST_F(FilesTest, ExistenceSizeAndFreeSpace) {
  MakeFolder(At("folder"));
  WriteRaw(At("file.bin"), Pattern(12345, 2));

  EXPECT_TRUE(fs.FolderExists(At("folder")));
  EXPECT_TRUE(fs.FolderExists(root + "\\\\folder\\"));
  EXPECT_FALSE(fs.FolderExists(At("file.bin")));

  auto size = fs.FileSize(At("file.bin"));
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(*size.value, 12345u);
  EXPECT_EQ(fs.FileSize(At("missing")).error.code, files::codes::kFileNotFound);
  // A folder has no file size: asking for one is an error, not a size of 0.
  EXPECT_FALSE(fs.FileSize(At("folder")).ok());

  auto free = fs.FreeSpace(At("folder"));
  ASSERT_TRUE(free.ok()) << free.error.reason;
  EXPECT_GT(*free.value, 0u);
  // Neither the folder nor its parent exists, and the answer must be an error instead of the free
  // space of the drive.
  EXPECT_FALSE(fs.FreeSpace(At("missing\\deeper")).ok());
}

// ---- copying and putting in place ----

TEST_F(FilesTest, CopyIsByteExactHiddenUntilPutInPlace) {
  // The sizes are an empty file, a single byte, and one that needs many reads and ends 17 bytes
  // past a whole number of megabytes, so a last partial block counts too.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3 * 1024 * 1024 + 17}}) {
    SCOPED_TRACE(size);
    std::string bytes = Pattern(size, static_cast<unsigned>(size));
    WriteRaw(At("source.bin"), bytes);
    std::string temporary = At("copy.bin.tmp");

    // std::nullopt is success here; a Status holds a value only when something failed.
    ASSERT_EQ(fs.CopyToTemporary(At("source.bin"), temporary), std::nullopt);
    EXPECT_TRUE(Attributes(temporary) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(ReadRaw(temporary) == bytes);

    // The two steps belong together: CopyToTemporary writes the whole file under a hidden name,
    // and PutInPlace then gives it its final name and makes it visible. The destination never
    // shows a half-written copy in between.
    ASSERT_EQ(fs.PutInPlace(temporary, At("copy.bin")), std::nullopt);
    EXPECT_FALSE(Exists(temporary));
    EXPECT_FALSE(Attributes(At("copy.bin")) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(ReadRaw(At("copy.bin")) == bytes);
    // Deleted so that the next size again meets a free name. Replacing an existing file is the
    // next test's matter.
    ASSERT_TRUE(DeleteFileW(Raw(At("copy.bin")).c_str()));
  }
}

TEST_F(FilesTest, ACopyReplacesAnExistingDestinationKeepingItsAttributes) {
  WriteRaw(At("source.bin"), "new contents");
  // The temporary is hidden in both rounds. The normal round shows that its hidden flag does not
  // reach the destination, the hidden round that the destination's own flag survives the
  // replacement.
  for (DWORD attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_HIDDEN}}) {
    SCOPED_TRACE(attributes);
    WriteRaw(At("dest.bin"), "old");
    ASSERT_TRUE(SetFileAttributesW(Raw(At("dest.bin")).c_str(), attributes));
    ASSERT_EQ(fs.CopyToTemporary(At("source.bin"), At("dest.bin.tmp")), std::nullopt);
    ASSERT_EQ(fs.PutInPlace(At("dest.bin.tmp"), At("dest.bin")), std::nullopt);
    EXPECT_EQ(ReadRaw(At("dest.bin")), "new contents");
    EXPECT_EQ(Attributes(At("dest.bin")) & FILE_ATTRIBUTE_HIDDEN,
              attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(Exists(At("dest.bin.tmp")));
    ASSERT_TRUE(SetFileAttributesW(Raw(At("dest.bin")).c_str(), FILE_ATTRIBUTE_NORMAL));
  }
}

// Also past MAX_PATH, where the replacement takes another way under Wine.
TEST_F(FilesTest, ADestinationThatRefusesLeavesItWholeAndTheTemporaryForTheCaller) {
  WriteRaw(At("source.bin"), "new contents");
  std::string deep = root;
  // Each step adds 19 characters and makes that folder, since CreateDirectoryW creates one level
  // at a time. A root of 45 characters is at 273 after twelve steps and stops at 292 after
  // thirteen, past MAX_PATH, which is 260.
  while (deep.size() < 280) {
    deep += "\\carpeta de la ruta";
    MakeFolder(deep);
  }
  for (const std::string& folder : {root, deep}) {
    SCOPED_TRACE(folder.size());
    std::string readOnly = folder + "\\readonly.bin";
    std::string locked = folder + "\\locked.bin";
    WriteRaw(readOnly, "old");
    ASSERT_TRUE(SetFileAttributesW(Raw(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    WriteRaw(locked, "old");
    // A share mode of 0 keeps others from opening the file for as long as this handle lives, so it
    // has to stay open until both cases have run.
    win32::UniqueHandle lock(
        CreateFileW(Raw(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.IsValid());

    struct Case {
      std::string destination;
      std::uint32_t code;
    };
    for (const Case& c : {Case{readOnly, files::codes::kAccessDenied},
                          Case{locked, files::codes::kSharingViolation}}) {
      SCOPED_TRACE(c.destination);
      std::string temporary = c.destination + ".tmp";
      ASSERT_EQ(fs.CopyToTemporary(At("source.bin"), temporary), std::nullopt);
      // The copy itself succeeds and only the replacement is refused, with a different code for
      // each cause.
      files::Status placed = fs.PutInPlace(temporary, c.destination);
      ASSERT_NE(placed, std::nullopt);
      EXPECT_EQ(placed->code, c.code) << placed->api;
      EXPECT_FALSE(placed->reason.empty());
      // After a refusal the temporary belongs to the caller: PutInPlace leaves it, and Remove has
      // to be called for it.
      EXPECT_TRUE(Exists(temporary));
      EXPECT_EQ(fs.Remove(temporary), std::nullopt);
      EXPECT_FALSE(Exists(temporary));
    }
    EXPECT_TRUE(Attributes(readOnly) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ReadRaw(readOnly), "old");
    // The lock is released before the file is read back, as its share mode would refuse the reader
    // too.
    lock.Reset();
    EXPECT_EQ(ReadRaw(locked), "old");
  }
}

TEST_F(FilesTest, ACopyThatCannotStartLeavesNothingAndTouchesNothing) {
  WriteRaw(At("source.bin"), "contents");
  WriteRaw(At("taken.tmp"), "someone else's");

  struct Case {
    std::string source, temporary;
    std::uint32_t code;
  };
  // The cases fail in different places: the temporary's folder is missing, the source is missing,
  // and the temporary's name is taken. In the last one the file already there belongs to someone
  // else, so it must be neither overwritten nor removed.
  const Case cases[] = {
      {At("source.bin"), At("no folder\\file.tmp"), files::codes::kPathNotFound},
      {At("missing.bin"), At("file.tmp"), files::codes::kFileNotFound},
      {At("source.bin"), At("taken.tmp"), ERROR_FILE_EXISTS},
  };
  for (const Case& c : cases) {
    files::Status copied = fs.CopyToTemporary(c.source, c.temporary);
    ASSERT_NE(copied, std::nullopt) << c.temporary;
    EXPECT_EQ(copied->code, c.code) << c.temporary;
  }
  // The missing source must not leave an empty temporary behind.
  EXPECT_FALSE(Exists(At("file.tmp")));
  EXPECT_EQ(ReadRaw(At("taken.tmp")), "someone else's");
}

TEST_F(FilesTest, NonAsciiAndLongPathsWorkEverywhere) {
  // The name mixes accented Latin and Japanese letters, which the code page 1252 cannot hold
  // together, so a call that went through the ANSI functions would lose some of them.
  std::string unicode = At("Rüta ñ 東京");
  MakeFolder(unicode);
  std::string deep = unicode;
  // size() counts UTF-8 bytes, and the folder name above is 15 bytes but 9 UTF-16 units. With the
  // rest in ASCII, 300 bytes are still 294 units, past MAX_PATH.
  while (deep.size() < 300) {
    deep += "\\carpeta de texturas nocturnas";
    MakeFolder(deep);
  }
  WriteRaw(At("source.bin"), "pack file");

  for (const std::string& folder : {unicode, deep}) {
    SCOPED_TRACE(folder.size());
    std::string destination = folder + "\\Sorvane6y ñ.ace";
    ASSERT_EQ(fs.CopyToTemporary(At("source.bin"), destination + ".tmp"), std::nullopt);
    ASSERT_EQ(fs.PutInPlace(destination + ".tmp", destination), std::nullopt);
    EXPECT_EQ(ReadRaw(destination), "pack file");
    // The limit of 9 is exactly the length of "pack file".
    auto read = fs.ReadBytes(destination, 9);
    ASSERT_TRUE(read.ok()) << read.error.reason;
    EXPECT_EQ(*read.value, "pack file");
    EXPECT_EQ(fs.FileSize(destination).value, std::optional<std::uint64_t>(9));
    EXPECT_TRUE(fs.FreeSpace(folder).ok());
    EXPECT_EQ(fs.ResolveFolder(folder + "\\\\"), folder);
    EXPECT_EQ(fs.ListFiles(folder, "*.ace").value, std::optional<Names>(Names{"Sorvane6y ñ.ace"}));
    // Root holds no pack of its own, though the folders under it do, so a listing must not go down
    // into subfolders.
    EXPECT_EQ(fs.ListFiles(root, "*.ace").value, std::optional<Names>(Names{}));

    // The same two steps run again with the destination present, which takes the replacing way at
    // this path length as well.
    ASSERT_EQ(fs.CopyToTemporary(At("source.bin"), destination + ".tmp"), std::nullopt);
    ASSERT_EQ(fs.PutInPlace(destination + ".tmp", destination),
              std::nullopt);  // over the first copy
    EXPECT_EQ(fs.Remove(destination), std::nullopt);
    EXPECT_FALSE(Exists(destination));
  }
  EXPECT_EQ(fs.ListFolders(unicode).value,
            std::optional<Names>(Names{"carpeta de texturas nocturnas"}));
}

TEST_F(FilesTest, RemoveDeletesAReadOnlyTemporaryAndReportsAMissingOne) {
  WriteRaw(At("left.tmp"), "x");
  // DeleteFileW refuses a read-only file, so Remove has to deal with the attribute itself before
  // the file can go.
  ASSERT_TRUE(SetFileAttributesW(Raw(At("left.tmp")).c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(fs.Remove(At("left.tmp")), std::nullopt);
  EXPECT_FALSE(Exists(At("left.tmp")));
  // Removing what is already gone is reported, not passed over as a success.
  files::Status again = fs.Remove(At("left.tmp"));
  ASSERT_NE(again, std::nullopt);
  EXPECT_EQ(again->code, files::codes::kFileNotFound);
}

// Drive f: is a 1 MB disk when the prefix could mount one.
TEST_F(FilesTest, ACopyToAFullDiskFailsAndLeavesNoPartialFile) {
  if (!ondisk::SmallDiskMounted())
    GTEST_SKIP()
        << "drive f: is not mounted (tests/prepare-wine-prefix.sh could not mount a 1 MB disk)";
  // 100 KB fits on the 1 MB disk and 2 MB cannot, so the second copy must run out of room partway.
  WriteRaw(At("small.bin"), Pattern(100 * 1024, 3));
  WriteRaw(At("large.bin"), Pattern(2 * 1024 * 1024, 4));
  const std::string disk = "F:\\files_test_" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(Widen(disk).c_str(), nullptr));

  auto free = fs.FreeSpace(disk);
  ASSERT_TRUE(free.ok()) << free.error.reason;
  // Confirms that the disk is as small as the test needs; on a larger one the big copy would
  // simply succeed.
  EXPECT_LE(*free.value, 1024u * 1024u);

  // The small copy goes first to show that the disk takes files at all. It is compared again after
  // the failure, which must remove its own partial file and nothing else.
  EXPECT_EQ(fs.CopyToTemporary(At("small.bin"), disk + "\\small.tmp"), std::nullopt);
  files::Status copied = fs.CopyToTemporary(At("large.bin"), disk + "\\large.tmp");
  ASSERT_NE(copied, std::nullopt);
  EXPECT_EQ(copied->code, files::codes::kDiskFull) << copied->api << ": " << copied->reason;
  EXPECT_FALSE(Exists(disk + "\\large.tmp"));
  EXPECT_EQ(ReadRaw(disk + "\\small.tmp"), ReadRaw(At("small.bin")));
  ondisk::RemoveTree(disk);
}

// ---- drives ----

class DrivesTest : public ::testing::Test {
 protected:
  // The first letter with no drive behind it, from the end as letters are handed out.
  static std::string UnmappedDrive() {
    DWORD mask = GetLogicalDrives();
    // Bit 0 stands for A and bit 25 for Z. With Z in use and Y free, bit 25 is set and bit 24 is
    // not, so the answer is "y:". With all 26 in use it is an empty text.
    for (int i = 25; i >= 0; --i)
      if (!(mask & (1u << i))) return std::string(1, static_cast<char>('a' + i)) + ":";
    return {};
  }

  win32::Win32Files fs;
};

TEST_F(DrivesTest, DrivesListsEachLetterWithItsKind) {
  auto drives = fs.Drives();
  // These point into drives, which must not change while they are in use.
  const files::DriveInfo* c = nullptr;
  const files::DriveInfo* q = nullptr;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (i > 0) {
      // Strictly less, so the letters are in order and none appears twice.
      EXPECT_LT(drives[i - 1].letter, drives[i].letter);
    }
    if (drives[i].letter == 'C') c = &drives[i];
    if (drives[i].letter == 'Q') q = &drives[i];
  }
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, files::DriveKind::Fixed);
  ASSERT_NE(q, nullptr) << "run tests/prepare-wine-prefix.sh on this prefix first";
  EXPECT_EQ(q->kind, files::DriveKind::CdRom);
  // A drive with no medium is still listed, with an empty label and no failure of the whole list.
  EXPECT_EQ(q->label, "");
  for (const files::DriveInfo& d : drives) {
    if (d.letter == 'F' && ondisk::SmallDiskMounted()) {
      EXPECT_EQ(d.label, "Disco lleno ñ");  // the prefix's 1 MB disk, when mounted
    }
  }
  std::string unmapped = UnmappedDrive();
  // Drive letters are upper case and the unmapped one is lower case, hence Lower. If no letter was
  // free, unmapped[0] is the null character, which equals no drive's letter.
  for (const files::DriveInfo& d : drives) EXPECT_NE(files::ascii::Lower(d.letter), unmapped[0]);
}

// The kind of the drive a path is on, whatever its spelling: what tells the install to hash a
// placed file rather than read a slow source again.
TEST_F(DrivesTest, KindOfDriveReadsThePathsDriveInEverySpelling) {
  const struct {
    const char* path;
    files::DriveKind kind;
  } cases[] = {
      {"C:\\windows", files::DriveKind::Fixed},
      {"c:/windows/system32", files::DriveKind::Fixed},
      {"\\\\?\\C:\\windows", files::DriveKind::Fixed},
      {"Q:\\", files::DriveKind::CdRom},  // the prefix's CD-ROM (tests/prepare-wine-prefix.sh)
      {"\\\\server\\share\\pack", files::DriveKind::Network},
      {"\\\\?\\UNC\\server\\share\\pack", files::DriveKind::Network},
  };
  for (const auto& c : cases) EXPECT_EQ(fs.KindOfDrive(c.path), c.kind) << c.path;
}

// A drive is ready when its volume answers, asked anew each time; every other text is no drive.
TEST_F(DrivesTest, IsDriveReadyAsksTheVolumeEachTime) {
  struct Case {
    std::string text;
    bool ready;
  };
  // A bare letter, a letter with a colon and a root all name a drive, in either case. Anything
  // after that makes the text something else, even when it begins with a drive that is ready.
  const Case cases[] = {
      {"c:", true},
      {"C:\\", true},
      {"c", true},
      {"Z:\\", true},
      {"c: [SYSTEM]", false},  // the drive list's display text is no drive
      {"c:\\windows", false},  // a folder, not a drive
      {"q:", false},           // a CD-ROM drive with no medium
      {"Q:\\", false},
      {UnmappedDrive(), false},
      {UnmappedDrive() + "\\", false},
      {"\\\\server\\share", false},  // a share no server answers for
      {"\\\\server\\share\\", false},
      {"1:", false},
      {"", false},
  };
  // One object answers the whole list twice, so a failed question, such as the empty CD-ROM drive,
  // must not change the answer to a later one.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases)
      EXPECT_EQ(fs.IsDriveReady(c.text), c.ready) << "\"" << c.text << "\"";
  }
}

}  // namespace
