// All or nothing to the end, the install record, uninstall and verify, over the in-memory machine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/files/Ascii.h"
#include "core/files/Sha256.h"
#include "core/headless/MemoryFiles.h"
#include "install/Engine.h"
#include "install/Pack.h"
#include "install/Record.h"
#include "install/Store.h"
#include "install/Undo.h"

namespace {

using headless::MemoryFiles;
using install::FileState;
using install::Installer;
using install::kPackFiles;
using install::Outcome;
using install::UndoOutcome;

const std::string kRoute = "C:\\Route";

std::string Dest(int row) { return kRoute + kPackFiles[row].destination; }
std::string New(int row) { return "new content of row " + std::to_string(row); }
std::string Old(int row) { return "the user's file of row " + std::to_string(row); }

struct Machine {
  MemoryFiles files;
  Machine() {
    for (int row = 0; row < 4; ++row) files.AddFile("C:\\Setup\\" + std::string(kPackFiles[row].source), New(row));
    files.AddFile("C:\\Setup\\Setup.exe", "MZ the setup program");
    files.AddFolder(kRoute + "\\Shapes");
    files.AddFolder(kRoute + "\\Textures\\Night");
  }
  install::InstallResult Install() { return Installer(files, kRoute).Run(); }
  install::UndoResult Uninstall() { return install::Uninstall(files, kRoute, nullptr, nullptr); }
  std::vector<std::string> Route() const { return files.FilesUnder(kRoute); }
  std::map<std::string, std::optional<std::string>> Snapshot() const {
    std::map<std::string, std::optional<std::string>> out;
    for (const std::string& f : files.FilesUnder(kRoute)) out[f] = files.Contents(f);
    return out;
  }
  install::EntryPlace Entry() { return *install::LocateEntry(files, kRoute).value; }
};

std::vector<FileState> States(const install::UndoResult& r) {
  std::vector<FileState> out;
  for (const auto& f : r.files) out.push_back(f.state);
  return out;
}

// Over the user's files, then back: the route is byte for byte as it was, and the store is empty.
TEST(Uninstall, GivesBackWhatTheInstallReplacedAndRemovesWhatItAdded) {
  Machine m;
  m.files.AddFile(Dest(0), Old(0));
  m.files.AddFile(Dest(2), Old(2));
  const auto before = m.Snapshot();
  ASSERT_EQ(m.Install().outcome, Outcome::Installed);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(m.files.Contents(Dest(row)), New(row));
  EXPECT_EQ(m.Route().size(), 4u) << "nothing of ours in the route but the four files";
  const install::EntryPlace entry = m.Entry();
  ASSERT_TRUE(m.files.RegisteredProgram(entry.RegistryId()));
  EXPECT_EQ(m.files.RegisteredProgram(entry.RegistryId())->quietUninstallString,
            "\"" + entry.Setup() + "\" /UNINSTALL=" + entry.id + " /VERYSILENT");

  install::UndoResult undone = m.Uninstall();
  EXPECT_EQ(undone.outcome, UndoOutcome::Uninstalled);
  EXPECT_EQ(install::ExitCode(undone), 0);
  EXPECT_EQ(States(undone), (std::vector<FileState>{FileState::Restored, FileState::Removed,
                                                    FileState::Restored, FileState::Removed}));
  EXPECT_EQ(m.Snapshot(), before);
  EXPECT_FALSE(m.files.RegisteredProgram(entry.RegistryId()));
  EXPECT_TRUE(m.files.FilesUnder(entry.folder).empty());
  EXPECT_EQ(install::ExitCode(m.Uninstall()), 7) << "nothing left to uninstall";
}

// The uninstaller that runs from the entry cannot go while it runs: it stays for the run it handed
// off to, and the uninstall still succeeds; nothing is left for a restart either way.
TEST(Uninstall, TheEntrysSetupGoesUnlessItRunsAndNothingWaitsForARestart) {
  for (bool running : {false, true}) {
    SCOPED_TRACE(running ? "the entry's Setup.exe runs" : "started from elsewhere");
    Machine m;
    ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    const install::EntryPlace entry = m.Entry();
    if (running) m.files.Fail(entry.Setup(), MemoryFiles::MakeError(files::codes::kAccessDenied, "DeleteFileW"));
    install::UndoResult undone = m.Uninstall();
    EXPECT_EQ(undone.outcome, UndoOutcome::Uninstalled);
    EXPECT_FALSE(m.files.RegisteredProgram(entry.RegistryId()));
    EXPECT_EQ(m.files.FilesUnder(entry.folder),
              running ? std::vector<std::string>{entry.Setup()} : std::vector<std::string>{});
    EXPECT_EQ(m.files.FolderExists(entry.folder), running);
    for (const std::string& op : m.files.ops) EXPECT_EQ(op.rfind("remove once unused", 0), std::string::npos) << op;
  }
}

// The uninstaller hands its run off only when it is an entry's own copy of Setup.exe: the store's
// own layout says which path that is.
TEST(Uninstall, OnlyAnEntrysCopyOfSetupIsKnownForOne) {
  Machine m;
  ASSERT_EQ(m.Install().outcome, Outcome::Installed);
  const install::EntryPlace entry = m.Entry();
  const std::string& store = entry.store;
  const std::string id = entry.id, upper = files::ascii::Upper(entry.Setup());
  struct Case {
    std::string exe, id;
  };
  const Case cases[] = {
      {entry.Setup(), id},
      {upper, id},
      {store + "\\routes\\" + id + "\\Other.exe", ""},
      {store + "\\routes\\" + id.substr(1) + "\\Setup.exe", ""},
      {store + "\\routes\\" + id + "0\\Setup.exe", ""},
      {store + "\\routes\\" + std::string(15, '0') + "g\\Setup.exe", ""},
      {store + "\\kept\\" + id + "\\Setup.exe", ""},
      {store + "x\\routes\\" + id + "\\Setup.exe", ""},
      {"C:\\Temp\\Setup.exe", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(install::EntryPlace::IdOfSetup(store, c.exe), c.id) << c.exe;
}

// What is kept is what a file held just before this pack last wrote it.
TEST(Uninstall, TheRestoreRules) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> between;  // after the first install
    bool installAgain;
    std::vector<FileState> states;
    std::string row0After;  // row 0 once uninstalled ("" : no file)
  };
  const Case cases[] = {
      {"unchanged", [](Machine&) {}, false,
       {FileState::Restored, FileState::Removed, FileState::Removed, FileState::Removed}, Old(0)},
      {"changed by another pack since", [](Machine& m) { m.files.AddFile(Dest(0), "another pack"); },
       false, {FileState::LeftChanged, FileState::Removed, FileState::Removed, FileState::Removed},
       "another pack"},
      {"removed since", [](Machine& m) { EXPECT_FALSE(m.files.Remove(Dest(0))); }, false,
       {FileState::Missing, FileState::Removed, FileState::Removed, FileState::Removed}, ""},
      {"installed twice: the first old file stays kept", [](Machine&) {}, true,
       {FileState::Restored, FileState::Removed, FileState::Removed, FileState::Removed}, Old(0)},
      {"another pack between two installs: its content is kept",
       [](Machine& m) { m.files.AddFile(Dest(0), "another pack"); }, true,
       {FileState::Restored, FileState::Removed, FileState::Removed, FileState::Removed},
       "another pack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.files.AddFile(Dest(0), Old(0));
    ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    c.between(m);
    if (c.installAgain) {
      ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    }
    install::UndoResult undone = m.Uninstall();
    EXPECT_EQ(undone.outcome, UndoOutcome::Uninstalled);
    EXPECT_EQ(States(undone), c.states);
    if (c.row0After.empty()) EXPECT_FALSE(m.files.Contents(Dest(0)));
    else EXPECT_EQ(m.files.Contents(Dest(0)), c.row0After);
    if (c.states[0] == FileState::LeftChanged || c.states[0] == FileState::Missing) {
      // The old file the route could not take back is kept where the user finds it.
      ASSERT_FALSE(undone.files[0].keptAt.empty());
      EXPECT_EQ(m.files.Contents(undone.files[0].keptAt), Old(0));
    }
  }
}

// Where the store keeps a content: named by its SHA-256.
std::string StoredPath(Machine& m, const std::string& content) {
  return m.Entry().folder + "\\" + files::ToHex(*files::Sha256::Of(content).value);
}

int Count(const std::vector<std::string>& ops, const std::string& op) {
  return static_cast<int>(std::count(ops.begin(), ops.end(), op));
}

// The route file and its old content in the store each go through the hash once, at once and
// before the journal, and the placed file is compared with the store. Only a row that is no
// longer the pack's, whose old content is set aside for the user, reads the store again.
TEST(Uninstall, ReadsEachByteThroughTheHashTwice) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> between;  // after the install
    int storeReads, compares;               // of row 0's old content, and of its placed file
    FileState state;
  };
  const Case cases[] = {
      {"unchanged: put back", [](Machine&) {}, 1, 1, FileState::Restored},
      {"changed since: set aside", [](Machine& m) { m.files.AddFile(Dest(0), "another pack"); }, 2, 0,
       FileState::LeftChanged},
      {"its old content again: left", [](Machine& m) { m.files.AddFile(Dest(0), Old(0)); }, 1, 0,
       FileState::Restored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.files.AddFile(Dest(0), Old(0));
    ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    c.between(m);
    const std::string stored = StoredPath(m, Old(0));
    m.files.readsHandedOn.clear();
    m.files.ops.clear();
    install::UndoResult undone = m.Uninstall();
    ASSERT_EQ(undone.outcome, UndoOutcome::Uninstalled);
    EXPECT_EQ(undone.files[0].state, c.state);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(m.files.readsHandedOn[Dest(row)], 1) << row;
    EXPECT_EQ(m.files.readsHandedOn[stored], c.storeReads);
    EXPECT_EQ(Count(m.files.ops, "compare " + Dest(0)), c.compares);
    const auto fetch = std::find(m.files.ops.begin(), m.files.ops.end(),
                                 "copy " + stored + " -> " + install::TemporaryPath(Dest(0)));
    EXPECT_LT(fetch, std::find(m.files.ops.begin(), m.files.ops.end(), "write " + m.Entry().Journal()));
    EXPECT_EQ(m.Route(), std::vector<std::string>{Dest(0)}) << "no temporary is left";
  }
}

// An old content that cannot be copied to its route file's temporary stops an uninstall that would
// put it back before anything changes; one set aside for the user needs no temporary in the route.
TEST(Uninstall, AnOldContentThatCannotReachTheRoute) {
  struct Case {
    const char* what;
    bool changedSince;
    UndoOutcome outcome;
  };
  const Case cases[] = {
      {"to be put back: stopped before the journal", false, UndoOutcome::Failed},
      {"set aside: uninstalled", true, UndoOutcome::Uninstalled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.files.AddFile(Dest(0), Old(0));
    ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    if (c.changedSince) m.files.AddFile(Dest(0), "another pack");
    const auto before = m.Snapshot();
    m.files.Fail(install::TemporaryPath(Dest(0)), MemoryFiles::MakeError(5, "CreateFileW"));
    install::UndoResult undone = m.Uninstall();
    EXPECT_EQ(undone.outcome, c.outcome);
    if (c.changedSince) {
      ASSERT_EQ(undone.files.size(), 4u);
      EXPECT_EQ(m.files.Contents(undone.files[0].keptAt), Old(0));
      EXPECT_EQ(m.Route(), std::vector<std::string>{Dest(0)});
    } else {
      ASSERT_EQ(undone.problems.size(), 1u);
      EXPECT_EQ(undone.problems[0].code, install::Code::AccessDenied);
      EXPECT_EQ(m.Snapshot(), before);
      EXPECT_FALSE(m.files.Contents(m.Entry().Journal()));
      EXPECT_EQ(m.files.Contents(StoredPath(m, Old(0))), Old(0));
    }
  }
}

// A placed old content that reads back otherwise than the store holds fails the uninstall: its row
// stays recorded, and its old content stays in the store.
TEST(Uninstall, AnOldContentPlacedWrongFailsAndStaysKept) {
  Machine m;
  m.files.AddFile(Dest(2), Old(2));
  ASSERT_EQ(m.Install().outcome, Outcome::Installed);
  bool spoilt = false;
  m.files.beforePlace = [&](const std::string& destination) {
    if (destination == Dest(2) && !std::exchange(spoilt, true))
      m.files.AddFile(install::TemporaryPath(destination), "not what was stored");
  };
  install::UndoResult failed = m.Uninstall();
  EXPECT_EQ(failed.outcome, UndoOutcome::Failed);
  ASSERT_EQ(failed.problems.size(), 1u);
  EXPECT_EQ(failed.problems[0].code, install::Code::ReadBackDiffers);
  EXPECT_EQ(failed.problems[0].path, Dest(2));
  EXPECT_EQ(m.files.Contents(StoredPath(m, Old(2))), Old(2));
  std::optional<install::Record> record;
  install::Transaction store(m.files, m.Entry(), kRoute, nullptr);
  ASSERT_FALSE(store.ReadRecord(record));
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->rows[2]);
  // The next uninstall gives it to the user, where the route or the kept folder holds it.
  install::UndoResult next = m.Uninstall();
  EXPECT_EQ(next.outcome, UndoOutcome::Uninstalled);
  ASSERT_EQ(next.files.size(), 1u);
  const std::string at = next.files[0].keptAt.empty() ? Dest(2) : next.files[0].keptAt;
  EXPECT_EQ(m.files.Contents(at), Old(2));
}

// A file of the pack's size is read once, kept in the store as it is hashed while the pack's file
// is copied beside it; one that holds the pack's content already is left in place and not stored.
// Where the record says the pack put its content there, the file is hashed alone first, and only
// one changed since is read again to be kept, and copied over once it is.
TEST(Install, ReadsEachReplacedFileOnce) {
  auto same = [](int row) { return std::string(New(row).size(), static_cast<char>('a' + row)); };
  struct Case {
    const char* what;
    bool installedBefore;
    std::function<std::string(int row)> there;  // each route file before the run
    std::vector<int> reads;                     // of each route file
    std::vector<bool> stored;                   // its content in the store afterwards
  };
  const Case cases[] = {
      {"the user's files", false, same, {1, 1, 1, 1}, {true, true, true, true}},
      {"two of them the pack's content already", false,
       [&](int row) { return row % 2 ? New(row) : same(row); }, {1, 1, 1, 1}, {true, false, true, false}},
      {"installed before, unchanged", true, New, {1, 1, 1, 1}, {false, false, false, false}},
      {"installed before, row 3 changed since", true, [&](int row) { return row == 3 ? same(row) : New(row); },
       {1, 1, 1, 2}, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    if (c.installedBefore) ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    for (int row = 0; row < 4; ++row) m.files.AddFile(Dest(row), c.there(row));
    m.files.readsHandedOn.clear();
    m.files.ops.clear();
    ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    for (int row = 0; row < 4; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(m.files.readsHandedOn[Dest(row)], c.reads[row]);
      EXPECT_EQ(m.files.Contents(StoredPath(m, c.there(row))).has_value(), c.stored[row]);
      EXPECT_EQ(m.files.Contents(Dest(row)), New(row));
      const bool placed = Count(m.files.ops, "place " + install::TemporaryPath(Dest(row)) + " -> " + Dest(row)) == 1;
      EXPECT_EQ(placed, c.there(row) != New(row)) << "a file of the pack's content stays in place";
      auto opened = [&](const std::string& prefix) {
        return std::find_if(m.files.ops.begin(), m.files.ops.end(), [&](const std::string& op) { return op.starts_with(prefix); });
      };
      const auto kept = opened("copy " + Dest(row) + " -> ");
      if (kept != m.files.ops.end())
        EXPECT_EQ(opened("copy C:\\Setup\\" + std::string(kPackFiles[row].source) + " -> ") < kept, !c.installedBefore);
    }
    EXPECT_EQ(m.Route().size(), 4u);
  }
}

// A copy made beside a look that fails matters only where the file there is not the pack's.
TEST(Install, ACopyBesideALookFailsTheRunOnlyWhereItWasNeeded) {
  struct Case {
    const char* what;
    std::string there;  // row 0's file before, of the pack's size
    Outcome outcome;
  };
  const Case cases[] = {
      {"the pack's content there: installed, the file left as it is", New(0), Outcome::Installed},
      {"other bytes: failed, the route as it was", std::string(New(0).size(), 'x'), Outcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.files.AddFile(Dest(0), c.there);
    const auto before = m.Snapshot();
    m.files.Fail(install::TemporaryPath(Dest(0)), MemoryFiles::MakeError(files::codes::kDiskFull, "WriteFile"));
    install::InstallResult r = m.Install();
    EXPECT_EQ(r.outcome, c.outcome);
    if (c.outcome == Outcome::Installed) {
      for (int row = 1; row < 4; ++row) EXPECT_EQ(m.files.Contents(Dest(row)), New(row)) << row;
      EXPECT_EQ(m.files.Contents(Dest(0)), New(0));
      EXPECT_EQ(Count(m.files.ops, "place " + install::TemporaryPath(Dest(0)) + " -> " + Dest(0)), 0);
    } else {
      ASSERT_EQ(r.problems.size(), 1u);
      EXPECT_EQ(r.problems[0].code, install::Code::DiskFull);
      EXPECT_EQ(r.problems[0].destination, Dest(0));
      EXPECT_EQ(m.Snapshot(), before);
    }
  }
}

// A failure at any point of putting in place gives the route back as it was.
TEST(AllOrNothing, AFailureWhilePlacingRestoresTheRoute) {
  for (int failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    Machine m;
    m.files.AddFile(Dest(1), Old(1));
    m.files.AddFile(Dest(3), Old(3));
    const auto before = m.Snapshot();
    m.files.beforePlace = [&](const std::string& destination) {
      if (destination == Dest(failing)) m.files.Fail(destination, MemoryFiles::MakeError(5, "MoveFileExW"));
    };
    install::InstallResult r = m.Install();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(install::ExitCode(r), 4);
    EXPECT_TRUE(r.leftChanged.empty());
    m.files.beforePlace = nullptr;
    EXPECT_EQ(m.Snapshot(), before);
    EXPECT_FALSE(m.files.Contents(m.Entry().Journal())) << "the journal goes once the route is back";
    EXPECT_FALSE(m.files.Contents(m.Entry().Record())) << "no record of an install that did not happen";
  }
}

// A run killed while placing left its journal: the next run first gives the old files back.
TEST(AllOrNothing, AJournalLeftByAKilledRunIsUndoneFirst) {
  Machine m;
  m.files.AddFile(Dest(0), Old(0));
  const auto before = m.Snapshot();
  // The first install is stopped for good as its second file goes in place (after the old file went to the store).
  int placed = 0;
  m.files.beforePlace = [&](const std::string&) {
    if (++placed == 3) throw std::runtime_error("killed");
  };
  EXPECT_THROW(m.Install(), std::runtime_error);
  m.files.beforePlace = nullptr;
  const install::EntryPlace entry = m.Entry();
  ASSERT_TRUE(m.files.Contents(entry.Journal()));
  EXPECT_EQ(m.files.Contents(Dest(0)), New(0));

  install::UndoResult verify = install::Verify(m.files, kRoute, nullptr);
  EXPECT_EQ(verify.outcome, UndoOutcome::Interrupted);
  EXPECT_EQ(install::ExitCode(verify), 4);
  EXPECT_TRUE(m.files.Contents(entry.Journal())) << "verify writes nothing";

  // An uninstall finds no record, and undoes the interrupted install: that is what it uninstalls.
  install::UndoResult undone = m.Uninstall();
  EXPECT_EQ(undone.outcome, UndoOutcome::Uninstalled);
  EXPECT_EQ(install::ExitCode(undone), 0);
  EXPECT_EQ(States(undone), (std::vector<FileState>{FileState::Restored}));
  EXPECT_EQ(m.Snapshot(), before);
  EXPECT_FALSE(m.files.Contents(entry.Journal()));
}

TEST(Verify, ComparesWithTheRecordOrThePack) {
  Machine m;
  // No record: the pack beside Setup.exe says what the route should hold. With no store yet, the
  // route's lock makes none: a verify writes nothing.
  install::UndoResult none = install::Verify(m.files, kRoute, nullptr);
  EXPECT_EQ(States(none), std::vector<FileState>(4, FileState::Missing));
  EXPECT_EQ(install::ExitCode(none), 4);
  EXPECT_EQ(m.files.ops, std::vector<std::string>{});
  ASSERT_EQ(m.Install().outcome, Outcome::Installed);
  EXPECT_EQ(install::ExitCode(install::Verify(m.files, kRoute, nullptr)), 0);
  m.files.AddFile(Dest(1), "changed");
  EXPECT_FALSE(m.files.Remove(Dest(2)));
  install::UndoResult r = install::Verify(m.files, kRoute, nullptr);
  EXPECT_EQ(States(r), (std::vector<FileState>{FileState::Intact, FileState::Changed, FileState::Missing,
                                               FileState::Intact}));
  EXPECT_EQ(install::ExitCode(r), 4);
}

}  // namespace
