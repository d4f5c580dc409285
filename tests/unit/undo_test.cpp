// All or nothing to the end, the install record, uninstall and verify, over the in-memory machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/files/Ascii.h"
#include "core/files/Sha256.h"
#include "core/headless/MemoryFiles.h"
#include "install/Engine.h"
#include "install/Messages.h"
#include "install/Pack.h"
#include "install/Record.h"
#include "install/Store.h"
#include "install/Uninstall.h"
#include "install/Verify.h"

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
  install::Transaction store(m.files, m.Entry(), kRoute, nullptr);
  install::Checked<std::optional<install::Record>> record = store.ReadRecord();
  ASSERT_TRUE(record);
  ASSERT_TRUE(*record);
  EXPECT_TRUE((*record)->rows[2]);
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
    if (c.installedBefore) { ASSERT_EQ(m.Install().outcome, Outcome::Installed); }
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
      if (kept != m.files.ops.end()) {
        EXPECT_EQ(opened("copy C:\\Setup\\" + std::string(kPackFiles[row].source) + " -> ") < kept, !c.installedBefore);
      }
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

std::vector<std::string> Codes(const std::vector<install::Problem>& problems) {
  std::vector<std::string> out;
  for (const install::Problem& p : problems) out.push_back(install::CodeName(p.code));
  return out;
}

const std::string kStore = "C:\\ProgramData\\Pack Maruvel Sorvane 6";

// An uninstall killed at any of its changes, then run again: the retry reports what the two runs
// gave back, each file once, whenever the first left its record or journal; with neither left,
// there was nothing more to do. With a file held open throughout, the rest is given back and that
// file alone stays recorded, told once, until it is let go.
TEST(Uninstall, ARetryAfterAKillAnywhereReportsTheUninstall) {
  for (bool held : {false, true}) {
    auto prepare = [held](Machine& m) {
      ASSERT_EQ(m.Install().outcome, Outcome::Installed);
      if (held) m.files.Hold(Dest(1), "Route Editor");
    };
    std::size_t changes = 0;
    {
      Machine reference;
      reference.files.AddFile(Dest(0), Old(0));
      prepare(reference);
      const std::size_t start = reference.files.changes;
      reference.Uninstall();
      changes = reference.files.changes - start;
    }
    ASSERT_GT(changes, 4u);
    for (std::size_t kill = 1; kill < changes; ++kill) {
      SCOPED_TRACE(std::string(held ? "row 1 held, " : "") + "killed after change " + std::to_string(kill));
      Machine m;
      m.files.AddFile(Dest(0), Old(0));
      const auto old = m.Snapshot();
      prepare(m);
      const install::EntryPlace entry = m.Entry();
      m.files.dieAfter = m.files.changes + kill;
      m.Uninstall();
      m.files.Revive();
      const bool unfinished = m.files.Contents(entry.Record()) || m.files.Contents(entry.Journal());
      install::UndoResult retried = m.Uninstall();
      if (!unfinished) {
        EXPECT_FALSE(held);
        EXPECT_EQ(retried.outcome, UndoOutcome::NotInstalled);
        EXPECT_EQ(m.Snapshot(), old);
        continue;
      }
      if (!held) {
        EXPECT_EQ(retried.outcome, UndoOutcome::Uninstalled);
        EXPECT_EQ(install::ExitCode(retried), 0);
        EXPECT_EQ(States(retried), (std::vector<FileState>{FileState::Restored, FileState::Removed,
                                                           FileState::Removed, FileState::Removed}));
        EXPECT_EQ(m.Snapshot(), old);
        continue;
      }
      EXPECT_EQ(retried.outcome, UndoOutcome::Failed);
      EXPECT_EQ(Codes(retried.problems), std::vector<std::string>{"in-use"});
      std::vector<std::string> told;
      for (const install::UndoneFile& f : retried.files) told.push_back(f.destination);
      std::sort(told.begin(), told.end());
      EXPECT_TRUE(std::adjacent_find(told.begin(), told.end()) == told.end()) << "a file told twice";
      EXPECT_EQ(std::count(told.begin(), told.end(), Dest(1)), 0) << "the held file is not given back";
      m.files.Release(Dest(1));
      install::UndoResult last = m.Uninstall();
      EXPECT_EQ(last.outcome, UndoOutcome::Uninstalled);
      EXPECT_EQ(States(last), std::vector<FileState>{FileState::Removed});
      EXPECT_EQ(m.Snapshot(), old);
    }
  }
}

// A record or journal that cannot be read: the uninstall moves it aside and refuses (exit 7), in
// words of the run's language; verify moves nothing, says what it found and compares with the pack.
TEST(Uninstall, AnUnreadableRecordOrJournalIsARefusalInTheRunsLanguage) {
  for (const char* damaged : {"record", "journal"}) {
    SCOPED_TRACE(damaged);
    Machine m;
    m.files.AddFile(Dest(0), Old(0));
    ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    const install::EntryPlace entry = m.Entry();
    m.files.AddFile(entry.folder + "\\" + damaged, "cut sho");
    if (std::string(damaged) == "record") {
      install::UndoResult v = install::Verify(m.files, kRoute, nullptr);
      EXPECT_EQ(v.outcome, UndoOutcome::Verified);
      EXPECT_EQ(install::ExitCode(v), 4);
      EXPECT_EQ(Codes(v.problems), std::vector<std::string>{"store-damaged"});
      EXPECT_EQ(States(v), std::vector<FileState>(4, FileState::Intact)) << "the pack is the route's";
      const std::string said = install::UndoMessage(v, flow::Language::English);
      EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
      EXPECT_NE(said.find("Nothing has been changed"), std::string::npos) << said;
      EXPECT_NE(said.find("are intact"), std::string::npos) << "the files are as the pack's: " << said;
      EXPECT_EQ(m.files.Contents(entry.Record()), "cut sho") << "verify writes nothing";
    }
    install::UndoResult r = m.Uninstall();
    EXPECT_EQ(r.outcome, UndoOutcome::NotInstalled);
    EXPECT_EQ(install::ExitCode(r), 7);
    ASSERT_EQ(Codes(r.problems), std::vector<std::string>{"store-damaged"});
    const std::string es = install::UndoMessage(r, flow::Language::Spanish);
    EXPECT_EQ(es.find(r.problems[0].detail), std::string::npos) << "the record's reason is the log's: " << es;
    EXPECT_NE(es.find("escribió el programa de instalación. Se ha movido"), std::string::npos) << es;
    EXPECT_NE(install::UndoMessage(r, flow::Language::English).find("Setup wrote. It has been moved"), std::string::npos);
    EXPECT_FALSE(m.files.FolderExists(entry.folder)) << "nothing is left in the entry";
    EXPECT_TRUE(m.files.FolderExists(r.problems[0].store.keptAt));
  }
}

// A file that held the pack's content before the install is left, and said to be so.
TEST(Uninstall, AFileThatHeldThePacksContentBeforeIsLeftAndSaidSo) {
  Machine m;
  m.files.AddFile(Dest(1), New(1));
  ASSERT_EQ(m.Install().outcome, Outcome::Installed);
  install::UndoResult r = m.Uninstall();
  EXPECT_EQ(r.outcome, UndoOutcome::Uninstalled);
  EXPECT_EQ(States(r), (std::vector<FileState>{FileState::Removed, FileState::LeftAsBefore, FileState::Removed,
                                               FileState::Removed}));
  EXPECT_EQ(m.files.Contents(Dest(1)), New(1));
  for (flow::Language language : {flow::Language::Spanish, flow::Language::English}) {
    const std::string said = install::UndoMessage(r, language);
    EXPECT_EQ(said.find(install::In(install::FileStateRows()[0].text, language)), std::string::npos);
    EXPECT_NE(said.find(Dest(1) + (language == flow::Language::English ? "\" held this content before"
                                                                        : "\" ya tenía este contenido")),
              std::string::npos)
        << said;
  }
}

// A read-only file is not changed by an uninstall, whether it is to go or to get its old content
// back: refused before anything changes, and the uninstall finishes once the attribute is cleared.
TEST(Uninstall, AReadOnlyFileIsRefusedWhetherRemovedOrRestored) {
  for (int row : {0, 1}) {
    SCOPED_TRACE(row == 0 ? "to get its old content back" : "to be removed");
    Machine m;
    m.files.AddFile(Dest(0), Old(0));
    const auto before = m.Snapshot();
    ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    const auto installed = m.Snapshot();
    m.files.SetReadOnly(Dest(row));
    install::UndoResult r = m.Uninstall();
    EXPECT_EQ(r.outcome, UndoOutcome::Failed);
    EXPECT_EQ(Codes(r.problems), std::vector<std::string>{"read-only"});
    EXPECT_EQ(r.problems[0].path, Dest(row));
    EXPECT_EQ(m.Snapshot(), installed);
    m.files.SetReadOnly(Dest(row), false);
    EXPECT_EQ(m.Uninstall().outcome, UndoOutcome::Uninstalled);
    EXPECT_EQ(m.Snapshot(), before);
  }
}

// With the entry's own Setup.exe running (the list's uninstall, handed to a copy), a route file
// held open is the one problem, as the direct uninstall gives it, and no journal stays.
TEST(Uninstall, AHeldRouteFileFromTheListIsTheOneProblem) {
  for (bool fromList : {false, true}) {
    SCOPED_TRACE(fromList ? "from the list" : "direct");
    Machine m;
    ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    const install::EntryPlace entry = m.Entry();
    if (fromList) m.files.Fail(entry.Setup(), MemoryFiles::MakeError(files::codes::kAccessDenied, "CreateFileW"));
    m.files.Hold(Dest(1), "Route Editor");
    install::UndoResult r = m.Uninstall();
    EXPECT_EQ(r.outcome, UndoOutcome::Failed);
    EXPECT_EQ(Codes(r.problems), std::vector<std::string>{"in-use"});
    EXPECT_FALSE(m.files.Contents(entry.Journal()));
    EXPECT_EQ(install::Verify(m.files, kRoute, nullptr).outcome, UndoOutcome::Verified);
  }
}

// Once nothing is left, the entry, "routes" and the store's own folder go; a kept content keeps its folders.
TEST(Uninstall, NothingOfTheStoreIsLeftOnceEmpty) {
  Machine m;
  m.files.AddFile(Dest(0), Old(0));
  ASSERT_EQ(m.Install().outcome, Outcome::Installed);
  ASSERT_EQ(m.Uninstall().outcome, UndoOutcome::Uninstalled);
  EXPECT_FALSE(m.files.FolderExists(kStore));
  // Another pack's change since: the old content is kept for the user, and the store stays for it.
  ASSERT_EQ(m.Install().outcome, Outcome::Installed);
  m.files.AddFile(Dest(0), "another pack");
  install::UndoResult r = m.Uninstall();
  ASSERT_FALSE(r.files.empty());
  EXPECT_EQ(m.files.Contents(r.files[0].keptAt), Old(0));
  EXPECT_FALSE(m.files.FolderExists(kStore + "\\routes"));
}

// A store that refuses to be written gets advice about the store, whichever run it refuses.
TEST(Uninstall, AStoreThatRefusesGetsAdviceThatFitsTheStore) {
  for (bool uninstalling : {false, true}) {
    SCOPED_TRACE(uninstalling ? "uninstall" : "install");
    Machine m;
    if (uninstalling) { ASSERT_EQ(m.Install().outcome, Outcome::Installed); }
    const std::string refusing = uninstalling ? m.Entry().Journal() : kStore + "\\routes";
    m.files.Fail(refusing, MemoryFiles::MakeError(files::codes::kAccessDenied, "CreateFileW"));
    std::vector<install::Problem> problems = uninstalling ? m.Uninstall().problems : m.Install().problems;
    ASSERT_EQ(Codes(problems), std::vector<std::string>{"access-denied"});
    EXPECT_EQ(problems[0].path, refusing);
    const std::string en = install::Describe(problems[0], flow::Language::English);
    EXPECT_NE(en.find("in the install store cannot be written"), std::string::npos) << en;
    EXPECT_EQ(en.find("choose another route"), std::string::npos) << en;
  }
  // The route's own refusal keeps the route's advice.
  Machine m;
  m.files.AddFile(Dest(0), Old(0));
  m.files.Fail(Dest(0), MemoryFiles::MakeError(files::codes::kAccessDenied, "CreateFileW"));
  install::InstallResult r = m.Install();
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(install::Describe(r.problems[0], flow::Language::English).find("choose another route"), std::string::npos);
}

// Verify of a route that cannot be one tells why, as an install is refused; the route is then never compared.
TEST(Verify, ARouteThatCannotBeOneGivesItsProblem) {
  struct Case {
    const char* what;
    std::string route;
    std::function<void(Machine&)> make;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"not there", "C:\\Nada", {}, {"missing-folder"}},
      {"a file", "C:\\Route\\Shapes\\x", [](Machine& m) { m.files.AddFile("C:\\Route\\Shapes\\x", "a file"); },
       {"not-a-folder"}},
      {"on a drive with no medium", "E:\\Rutas\\R", [](Machine& m) { m.files.AddDrive('E', false); },
       {"drive-not-ready"}},
      {"on a drive that is not there", "Q:\\Rutas\\R", {}, {"drive-not-ready"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    if (c.make) c.make(m);
    install::UndoResult v = install::Verify(m.files, c.route, nullptr);
    EXPECT_EQ(v.outcome, UndoOutcome::Unreachable);
    EXPECT_EQ(install::ExitCode(v), 7);
    EXPECT_TRUE(v.files.empty());
    EXPECT_EQ(Codes(v.problems), c.codes);
    // As the install into it is refused.
    install::InstallResult refused = Installer(m.files, c.route).Run();
    EXPECT_EQ(Codes(refused.problems), c.codes == std::vector<std::string>{"missing-folder"}
                                           ? std::vector<std::string>(3, "missing-folder")
                                           : c.codes);
  }
}

// An install killed at any change before its journal leaves temporaries or unnamed contents at
// some instants: verify never calls such a route verified, and once a run has cleared them it does.
TEST(Verify, ARunCutShortBeforeItsJournalIsToldWhileItsLeftoversStay) {
  std::size_t changes = 0;
  {
    Machine reference;
    reference.files.AddFile(Dest(0), Old(0));
    const std::size_t start = reference.files.changes;
    ASSERT_EQ(reference.Install().outcome, Outcome::Installed);
    changes = reference.files.changes - start;
  }
  std::size_t told = 0;
  for (std::size_t kill = 1; kill < changes; ++kill) {
    SCOPED_TRACE("killed after change " + std::to_string(kill));
    Machine m;
    m.files.AddFile(Dest(0), Old(0));
    m.files.dieAfter = m.files.changes + kill;
    m.Install();
    m.files.Revive();
    const install::EntryPlace entry = m.Entry();
    if (m.files.Contents(entry.Journal())) continue;  // the journal case is told as interrupted already
    // What the killed run left that the route and the record do not account for.
    bool leftovers = false;
    for (const std::string& f : m.files.FilesUnder(kRoute))
      leftovers |= std::find_if(kPackFiles.begin(), kPackFiles.end(), [&](const install::PackFile& p) {
                     return f == kRoute + p.destination;
                   }) == kPackFiles.end();
    std::optional<install::Record> record;
    if (std::optional<std::string> text = m.files.Contents(entry.Record()))
      if (install::Checked<install::Record> read = install::ReadRecord(*text, entry.key)) record = std::move(*read);
    for (const std::string& f : m.files.FilesUnder(entry.folder)) {
      const std::string name = f.substr(entry.folder.size() + 1);
      bool named = name == "record" || name == "Setup.exe";
      if (record)
        for (const auto& row : record->rows) named |= row && row->kept && files::ToHex(row->kept->sha256) == name;
      leftovers |= !named;
    }
    install::UndoResult v = install::Verify(m.files, kRoute, nullptr);
    EXPECT_EQ(v.outcome, leftovers ? UndoOutcome::Interrupted : UndoOutcome::Verified);
    told += leftovers;
    if (!leftovers) continue;
    EXPECT_EQ(install::ExitCode(v), 4);
    ASSERT_EQ(m.Install().outcome, Outcome::Installed);
    EXPECT_EQ(install::ExitCode(install::Verify(m.files, kRoute, nullptr)), 0);
  }
  EXPECT_GT(told, 0u) << "some instant leaves leftovers";
}

}  // namespace
