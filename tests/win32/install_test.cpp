// The destination screen's Install against real files under Wine: byte-exact,
// all or nothing, and safe from a process killed in the middle of a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PackRun.h"
#include "core/files/Sha256.h"
#include "install/Engine.h"
#include "install/Messages.h"
#include "install/Store.h"
#include "install/Uninstall.h"

namespace {

using namespace packrun;
using install::kPackFiles;
using install::TemporaryPath;

// A size past one copy chunk and an odd tail, small ones, and a single byte.
const std::vector<std::size_t> kSizes{3 * 1024 * 1024 + 17, 4096, 200 * 1024 + 3, 1};

std::string Dest(const std::string& route, std::size_t row) { return route + kPackFiles[row].destination; }
std::string OldData(std::size_t row) { return "old file of row " + std::to_string(row); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RealInstall : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pack.Lay(root.Path() + "\\Setup", kSizes)); }

  // A wizard walked to the destination screen with the route typed, Install pressed.
  std::unique_ptr<RealWizard> Install(const std::string& route, bool english = false) {
    auto run = std::make_unique<RealWizard>(pack.app);
    std::string why;
    EXPECT_TRUE(run->ToDestination(route, english, why)) << why;
    EXPECT_TRUE(run->PressInstall(why)) << why;
    return run;
  }
  void PutOldFiles(const std::string& route) {
    for (std::size_t row = 0; row < 4; ++row) ASSERT_TRUE(WriteRaw(Dest(route, row), OldData(row)));
  }
  void ExpectInstalled(const std::string& route) {
    for (std::size_t row = 0; row < 4; ++row) {
      std::optional<std::string> bytes = ReadRaw(Dest(route, row));
      ASSERT_TRUE(bytes) << Dest(route, row);
      EXPECT_TRUE(*bytes == pack.data[row]) << "row " << row << ": " << bytes->size() << " bytes";
      EXPECT_FALSE(Attributes(Dest(route, row)) & FILE_ATTRIBUTE_HIDDEN) << row;
    }
    ExpectOnlyThePackFiles(route);
  }
  void ExpectOnlyThePackFiles(const std::string& route) {
    EXPECT_EQ(FilesUnder(route), (std::vector<std::string>{"Shapes\\Sorvane6y.s", "Shapes\\Sorvane6y.sd",
                                                           "Textures\\Night\\Sorvane6y.ace",
                                                           "Textures\\Sorvane6y.ace"}));
  }
  void ExpectOldFiles(const std::string& route) {
    for (std::size_t row = 0; row < 4; ++row) EXPECT_EQ(ReadRaw(Dest(route, row)), OldData(row)) << row;
    ExpectOnlyThePackFiles(route);
  }
  static std::string OnlyMessage(const RealWizard& run) {
    EXPECT_EQ(run.backend.messages.size(), 1u);
    return run.backend.messages.empty() ? "" : run.backend.messages.back().text;
  }

  TempFolder root{"pack-install"};
  PackFolder pack;
};

TEST_F(RealInstall, FourFilesByteExactThenAgainOverThem) {
  const std::string route = root.Path() + "\\Route";
  ASSERT_TRUE(MakeRoute(route));
  PutOldFiles(route);
  auto first = Install(route);
  EXPECT_TRUE(first->Finished());
  EXPECT_TRUE(first->backend.messages.empty());
  ExpectInstalled(route);

  auto again = Install(route);
  EXPECT_TRUE(again->Finished());
  ExpectInstalled(route);
}

TEST_F(RealInstall, NonAsciiAndLongRoutePaths) {
  const std::string cases[] = {
      root.Path() + "\\Rutas ñandú 東京 & Ωmega",
      root.Path() + "\\" + std::string(120, 'a') + "\\" + std::string(120, 'b') + "\\Route with a long path",
  };
  for (const std::string& route : cases) {
    SCOPED_TRACE(route);
    ASSERT_TRUE(MakeRoute(route));
    auto run = Install(route);
    EXPECT_TRUE(run->Finished()) << (run->backend.messages.empty() ? "" : run->backend.messages[0].text);
    ExpectInstalled(route);
    ASSERT_FALSE(run->backend.repaints.empty());
    EXPECT_EQ(run->backend.repaints.back(), "FrmInstalador.lbldest=" + route + "\\Textures\\Night\\Sorvane6y.ace");
  }
  EXPECT_GT(cases[1].size(), 260u);
}

// A read-only file and one held open without sharing are refused by the checks,
// or, when another program acts after them, by the putting in place; either way
// the route holds exactly what it held (no temporary file of the system's), and
// once the user clears the cause the same screen installs.
TEST_F(RealInstall, RefusingDestinationFileLeavesTheRouteAsItWasAndRetryWorks) {
  struct Case {
    const char* what;
    std::size_t row;
    bool readOnly;      // else held open without sharing
    bool afterChecks;   // the program acts once the copy has begun
    const char* words;  // what the message says of it
  };
  const Case cases[] = {
      {"read-only", 1, true, false, "es de solo lectura"},
      {"held open", 0, false, false, "está abierto en otro programa"},
      {"opened after the checks", 2, false, true, "está abierto en otro programa"},
      {"read-only after the checks", 3, true, true, "es de solo lectura"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string route = root.Path() + "\\Route " + c.what;
    ASSERT_TRUE(MakeRoute(route));
    PutOldFiles(route);
    const std::string held = Dest(route, c.row);
    win32::UniqueHandle open;
    auto act = [&] {
      if (c.readOnly)
        ASSERT_TRUE(SetFileAttributesW(Raw(held).c_str(), FILE_ATTRIBUTE_READONLY));
      else
        open.Reset(CreateFileW(Raw(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    };
    auto run = std::make_unique<RealWizard>(pack.app);
    std::string why;
    ASSERT_TRUE(run->ToDestination(route, false, why)) << why;
    if (c.afterChecks)
      run->files.beforeCopy = [&](int nth, const std::string&) {
        if (nth == 0) act();
      };
    else
      act();
    ASSERT_TRUE(run->PressInstall(why)) << why;
    ASSERT_TRUE(c.readOnly || open.IsValid());
    EXPECT_FALSE(run->Finished());
    std::string text = OnlyMessage(*run);
    EXPECT_TRUE(Contains(text, "\"" + held + "\"")) << text;
    EXPECT_TRUE(Contains(text, c.words)) << text;

    if (c.readOnly)
      ASSERT_TRUE(SetFileAttributesW(Raw(held).c_str(), FILE_ATTRIBUTE_NORMAL));
    else
      open.Reset();
    // Refused by the checks or in place, the route is as it was: the rows placed before got their old files back.
    for (std::size_t row = 0; row < 4; ++row) EXPECT_EQ(ReadRaw(Dest(route, row)), OldData(row)) << row;
    ExpectOnlyThePackFiles(route);

    run->files.beforeCopy = nullptr;
    ASSERT_TRUE(run->PressInstall(why)) << why;
    EXPECT_TRUE(run->Finished());
    ExpectInstalled(route);
  }
}

// A folder where a pack file goes is never moved aside, found by the checks or not.
TEST_F(RealInstall, AFolderWhereAPackFileGoesIsRefusedAndKept) {
  for (bool afterChecks : {false, true}) {
    SCOPED_TRACE(afterChecks ? "made after the checks" : "there before");
    const std::string route = root.Path() + (afterChecks ? "\\Route later" : "\\Route before");
    ASSERT_TRUE(MakeRoute(route));
    const std::string folder = Dest(route, 1);
    auto run = std::make_unique<RealWizard>(pack.app);
    std::string why;
    ASSERT_TRUE(run->ToDestination(route, true, why)) << why;
    if (afterChecks)
      run->files.beforeCopy = [&](int nth, const std::string&) {
        if (nth == 0) {
          ASSERT_TRUE(MakeFolders(folder));
        }
      };
    else
      ASSERT_TRUE(MakeFolders(folder));
    ASSERT_TRUE(run->PressInstall(why)) << why;
    EXPECT_FALSE(run->Finished());
    std::string text = OnlyMessage(*run);
    EXPECT_TRUE(Contains(text, "\"" + folder + "\" is a folder where a file must be")) << text;
    EXPECT_TRUE(Attributes(folder) & FILE_ATTRIBUTE_DIRECTORY);
    // The file placed before the folder's row went again: the route is as it was.
    EXPECT_TRUE(FilesUnder(route).empty());
  }
}

// A route that is not a full path would be read against the current folder.
TEST_F(RealInstall, ARelativeRouteIsRefusedAndTheCurrentFolderUntouched) {
  const std::string beside = root.Path() + "\\relroute";
  ASSERT_TRUE(MakeRoute(beside));
  wchar_t old[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old);
  ASSERT_TRUE(SetCurrentDirectoryW(Raw(root.Path()).c_str()));
  auto run = Install("relroute", /*english=*/true);
  SetCurrentDirectoryW(old);
  EXPECT_FALSE(run->Finished());
  EXPECT_TRUE(Contains(OnlyMessage(*run), "\"relroute\" is not a full path")) << OnlyMessage(*run);
  EXPECT_TRUE(FilesUnder(beside).empty());
  EXPECT_TRUE(FilesUnder(root.Path() + "\\Shapes").empty());
}

TEST_F(RealInstall, MissingNightFolderIsCaughtBeforeCopying) {
  const std::string route = root.Path() + "\\Route";
  ASSERT_TRUE(MakeRoute(route, /*night=*/false));
  auto run = Install(route, /*english=*/true);
  std::string text = OnlyMessage(*run);
  EXPECT_TRUE(Contains(text, "\nThe folder \"" + route + "\\Textures\\Night\" does not exist.\n")) << text;
  EXPECT_EQ(run->files.copies.load(), 0);
  EXPECT_TRUE(FilesUnder(route).empty());
  EXPECT_FALSE(run->Finished());
}

// Drive f: is a 1 MB disk when tests/prepare-wine-prefix.sh could mount one.
class FullDisk : public RealInstall {
 protected:
  void SetUp() override {
    RealInstall::SetUp();
    if (!ondisk::SmallDiskMounted())
      GTEST_SKIP() << "drive f: is not mounted (tests/prepare-wine-prefix.sh could not mount a 1 MB disk)";
    disk = "F:\\pack-install-" + std::to_string(GetCurrentProcessId()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    RemoveTree(disk);
    ASSERT_TRUE(MakeFolders(disk));
  }
  void TearDown() override {
    if (!disk.empty()) RemoveTree(disk);
  }
  std::string disk;
};

TEST_F(FullDisk, NoRoomIsCaughtBeforeCopying) {
  const std::string route = disk + "\\Route";
  ASSERT_TRUE(MakeRoute(route));
  auto run = Install(route);
  std::string text = OnlyMessage(*run);
  EXPECT_TRUE(Contains(text, "\nNo hay espacio suficiente en el disco de \"" + route + "\": se necesitan ")) << text;
  EXPECT_EQ(run->files.copies.load(), 0);
  EXPECT_TRUE(FilesUnder(route).empty());
}

// ---- every row at once, on real threads ----

// What a folder holds, each file with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const std::string& f : FilesUnder(folder)) out[f] = ReadRaw(folder + "\\" + f).value_or("?");
  return out;
}

// A reinstall over the pack's own files writes nothing on the route's disk: it goes ahead on a disk
// with less free space than the pack, and copies nothing.
TEST_F(FullDisk, AReinstallOverThePackNeedsNoRoomOnTheRoutesDisk) {
  TempFolder setup("pack-room");
  PackFolder p;
  const std::vector<std::size_t> sizes{200 * 1024, 200 * 1024, 150 * 1024, 50 * 1024};
  ASSERT_TRUE(p.Lay(setup.Path() + "\\Setup", sizes));
  const std::string route = disk + "\\Route";
  ASSERT_TRUE(MakeRoute(route));
  packrun::PackFolderFiles files(p.app);
  ASSERT_EQ(install::Installer(files, route).Run().outcome, install::Outcome::Installed);
  files::Result<std::uint64_t> free = files.FreeSpace(route);
  ASSERT_TRUE(free.ok());
  ASSERT_LT(*free.value, std::uint64_t{600 * 1024}) << "the disk has room for the pack";
  const auto before = Snapshot(route);
  files.copies = 0;
  install::InstallResult r = install::Installer(files, route).Run();
  EXPECT_EQ(r.outcome, install::Outcome::Installed) << (r.problems.empty() ? "" : install::LogText(r.problems[0]));
  EXPECT_EQ(files.copies.load(), 0) << "nothing to copy";
  EXPECT_EQ(Snapshot(route), before);
  // The route had none of the four before the first install: the uninstall removes them.
  EXPECT_EQ(install::Uninstall(files, route, nullptr, nullptr).outcome, install::UndoOutcome::Uninstalled);
  EXPECT_TRUE(FilesUnder(route).empty());
}

// The four rows copy at once on their own threads while one fails, the disk fills, the user
// cancels or a pack file proves damaged: the run's problem is the lowest failing row's, and the
// route, with every file it held, is as it was, with no temporary left and nothing of the run in
// the store.
TEST_F(RealInstall, EveryRowAtOnceFailsAsOneRun) {
  constexpr std::size_t kMiB = 1024 * 1024;
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;
    bool fullDisk;       // the route on the 1 MB disk f:
    std::vector<std::size_t> inPlace;  // rows whose destination holds the pack's content already
    bool oldFiles;       // the other rows' destinations hold files of their own
    std::function<void(packrun::PackFolderFiles&, const PackFolder&, const std::string& route)> arm;
    bool cancel;         // cancelled once the copies are under way
    install::Code code;  // the run's problem
    std::size_t row;     // and whose row it is
  };
  win32::UniqueHandle held;
  const Case cases[] = {
      {"a source held by another program while the others copy", {8 * kMiB, 8 * kMiB, 8 * kMiB, 8 * kMiB}, false, {}, true,
       [&](packrun::PackFolderFiles&, const PackFolder& p, const std::string&) {
         held.Reset(CreateFileW(Raw(p.app + "\\" + kPackFiles[2].source).c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
         ASSERT_TRUE(held.IsValid());
       },
       false, install::Code::InUse, 2},
      {"cancelled in the middle of the copies", {24 * kMiB, 24 * kMiB, 24 * kMiB, 24 * kMiB}, false, {}, true, nullptr,
       true, install::Code::Other, 0},
      {"a damaged pack file", {4 * kMiB, 4 * kMiB, 4 * kMiB, 4 * kMiB}, false, {}, true,
       [](packrun::PackFolderFiles&, const PackFolder& p, const std::string&) {
         std::string sums;
         for (std::size_t row = 0; row < 4; ++row) {
           std::string data = p.data[row];
           if (row == 1) data[data.size() / 2] ^= 1;  // listed for other bytes than the pack holds
           sums += files::ToHex(*files::Sha256::Of(data).value) + " *" + std::string(kPackFiles[row].source).substr(9) + "\n";
         }
         ASSERT_TRUE(WriteRaw(p.app + "\\Archivos\\SHA256SUMS", sums));
       },
       false, install::Code::PackDamaged, 1},
      // Rows 0 and 2 are in place already; the disk fills as the first of rows 1 and 3 starts.
      {"the disk full on two rows", {40 * 1024, 40 * 1024, 40 * 1024, 40 * 1024}, true, {0, 2}, false,
       [](packrun::PackFolderFiles& f, const PackFolder&, const std::string& route) {
         const std::string filler = route + "\\filler";
         f.beforeCopy = [filler](int nth, const std::string&) {
           if (nth != 0) return;
           win32::UniqueHandle fill(CreateFileW(Raw(filler).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
           std::string chunk(64 * 1024, 'f');
           for (DWORD size : {64 * 1024, 4096, 512, 1}) {
             DWORD put = 0;
             while (WriteFile(fill.Get(), chunk.data(), size, &put, nullptr) && put == size) {
             }
           }
         };
       },
       false, install::Code::DiskFull, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fullDisk && !ondisk::SmallDiskMounted())
      GTEST_SKIP() << "drive f: is not mounted (tests/prepare-wine-prefix.sh could not mount a 1 MB disk)";
    TempFolder setup("pack-rows");
    PackFolder p;
    ASSERT_TRUE(p.Lay(setup.Path() + "\\Setup", c.sizes));
    const std::string route = c.fullDisk ? "F:\\pack-rows-" + std::to_string(GetCurrentProcessId())
                                         : setup.Path() + "\\Route";
    RemoveTree(route);
    ASSERT_TRUE(MakeRoute(route));
    for (std::size_t row = 0; row < 4; ++row) {
      const bool inPlace = std::find(c.inPlace.begin(), c.inPlace.end(), row) != c.inPlace.end();
      if (inPlace) {
        ASSERT_TRUE(WriteRaw(Dest(route, row), p.data[row]));
      } else if (c.oldFiles) {
        ASSERT_TRUE(WriteRaw(Dest(route, row), OldData(row)));
      }
    }
    const auto before = Snapshot(route);
    packrun::PackFolderFiles files(p.app);
    if (c.arm) c.arm(files, p, route);
    std::uint64_t copied = 0, total = 0;
    install::Progress progress;
    progress.bytes = [&](std::uint64_t done, std::uint64_t all) {
      copied = done;
      total = all;
    };
    install::InstallResult r;
    {
      install::Installer run(files, route, progress);
      if (run.Begin()) {
        while (run.Step())
          if (c.cancel && copied > 0 && copied < total) run.Cancel();
      }
      r = run.Outcome();
    }
    held.Reset();
    if (c.cancel) {
      EXPECT_EQ(r.outcome, install::Outcome::Cancelled);
      EXPECT_EQ(install::ExitCode(r), 5) << "cancelled before any byte was copied, or after the last";
    } else {
      ASSERT_FALSE(r.problems.empty());
      EXPECT_EQ(install::CodeName(r.problems[0].code), install::CodeName(c.code)) << r.problems[0].system.message;
      EXPECT_EQ(r.problems[0].source, p.app + "\\" + kPackFiles[c.row].source);
      // Only the rows before the failing one are told as copied.
      EXPECT_EQ(r.files.size(), c.row);
    }
    if (c.fullDisk) DeleteFileW(Raw(route + "\\filler").c_str());
    EXPECT_EQ(Snapshot(route), before) << "the route is not as it was";
    files::Result<install::EntryPlace> entry = install::LocateEntry(files, route);
    ASSERT_TRUE(entry.ok());
    EXPECT_TRUE(FilesUnder(entry.value->folder).empty()) << "left in the store";
    if (c.fullDisk) RemoveTree(route);
  }
}

// ---- a process killed in the middle of a large copy ----

std::string Env(const char* name) {
  wchar_t value[4096];
  DWORD n = GetEnvironmentVariableW(win32::Widen(name).c_str(), value, 4096);
  return n == 0 || n >= 4096 ? std::string() : win32::Narrow(std::wstring(value, n));
}

// Runs only as the child that KilledCopy starts: the pack copy's two steps on one file.
TEST(PackCopyChild, DISABLED_CopyOneLargeFile) {
  const std::string source = Env("PACK_CHILD_SOURCE"), destination = Env("PACK_CHILD_DESTINATION");
  if (source.empty() || destination.empty()) GTEST_SKIP() << "started by KilledCopy only";
  win32::Win32Files fs;
  files::Status copied = fs.CopyToTemporary(source, TemporaryPath(destination));
  ASSERT_FALSE(copied) << copied->reason;
  files::Status placed = fs.PutInPlace(TemporaryPath(destination), destination);
  ASSERT_FALSE(placed) << placed->reason;
}

TEST_F(RealInstall, KilledDuringALargeCopyLeavesTheOldFileWholeAndTheNextInstallCleansUp) {
  const std::string route = root.Path() + "\\Route";
  ASSERT_TRUE(MakeRoute(route));
  PutOldFiles(route);
  const std::string big = root.Path() + "\\big.bin";
  {
    win32::UniqueHandle f(CreateFileW(Raw(big).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(f.IsValid());
    std::string chunk = Pattern(1 << 20, 7);
    for (int i = 0; i < 512; ++i) {
      DWORD put = 0;
      ASSERT_TRUE(WriteFile(f.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &put, nullptr));
    }
  }
  const std::string destination = Dest(route, 0), temporary = TemporaryPath(destination);

  wchar_t exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  std::wstring command = L"\"" + std::wstring(exe) +
                         L"\" --gtest_filter=PackCopyChild.DISABLED_CopyOneLargeFile --gtest_also_run_disabled_tests";
  SetEnvironmentVariableW(L"PACK_CHILD_SOURCE", win32::Widen(big).c_str());
  SetEnvironmentVariableW(L"PACK_CHILD_DESTINATION", win32::Widen(destination).c_str());
  // The child's report would only interleave with this test's own.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  win32::UniqueHandle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup = {sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.Get();
  startup.hStdOutput = nul.Get();
  startup.hStdError = nul.Get();
  PROCESS_INFORMATION child = {};
  BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &child);
  SetEnvironmentVariableW(L"PACK_CHILD_SOURCE", nullptr);
  SetEnvironmentVariableW(L"PACK_CHILD_DESTINATION", nullptr);
  ASSERT_TRUE(started) << GetLastError();
  win32::UniqueHandle process(child.hProcess), thread(child.hThread);

  // Killed as soon as its temporary file has taken some data.
  constexpr DWORD kKilled = 99;
  bool copying = false;
  for (int waited = 0; waited < 60000 && !copying; ++waited) {
    if (WaitForSingleObject(process.Get(), 1) == WAIT_OBJECT_0) break;
    copying = Exists(temporary) && SizeOf(temporary) > 0;
  }
  ASSERT_TRUE(copying) << "the child never started copying";
  ASSERT_TRUE(TerminateProcess(process.Get(), kKilled));
  WaitForSingleObject(process.Get(), 10000);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(process.Get(), &code));
  ASSERT_EQ(code, kKilled) << "the copy ended before the kill: make the file larger";

  EXPECT_EQ(ReadRaw(destination), OldData(0)) << "the old file, whole";
  ASSERT_TRUE(Exists(temporary)) << "a killed copy leaves its temporary file";
  EXPECT_LT(SizeOf(temporary), SizeOf(big));
  EXPECT_TRUE(Attributes(temporary) & FILE_ATTRIBUTE_HIDDEN);

  auto run = Install(route);
  EXPECT_TRUE(run->Finished());
  ExpectInstalled(route);
}

// A drive without its medium, a letter no drive has, and a folder at a temporary's name: each
// told as what it is, against the real drives and files.
TEST_F(RealInstall, EachRefusalSaysWhatStandsInTheWay) {
  const std::string route = root.Path() + "\\Route";
  ASSERT_TRUE(MakeRoute(route));
  const std::string temporary = TemporaryPath(Dest(route, 2));
  ASSERT_TRUE(MakeFolders(temporary));
  struct Case {
    std::string route;
    std::string says;
  };
  const Case cases[] = {
      {"q:\\Ruta", "Drive q: of the route \"q:\\Ruta\" is not ready. Insert its disk"},
      {"w:\\Ruta", "There is no drive w:, the drive of the route \"w:\\Ruta\". Check the drive letter"},
      {route, "\"" + temporary + "\" is a folder with the name of the temporary file the pack is copied to."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    auto run = Install(c.route, /*english=*/true);
    EXPECT_FALSE(run->Finished());
    EXPECT_TRUE(Contains(OnlyMessage(*run), c.says)) << OnlyMessage(*run);
  }
  EXPECT_TRUE(Attributes(temporary) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(FilesUnder(route).empty());
}

}  // namespace
