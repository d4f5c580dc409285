// A run killed anywhere loses nothing: each scenario is recorded once, then run
// again dying after every one of its changes, with and without a power loss that
// keeps every prefix of each drive's pending changes, and the next runs must find
// the route whole old or whole new, the old contents kept, and their outcomes as documented.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/headless/MemoryFiles.h"
#include "core/files/Sha256.h"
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

// The route on its own drive, so that the route's and the store's logs are independent.
const std::string kRoute = "D:\\Rutas\\Ruta";
const std::string kStore = "C:\\ProgramData\\Pack Maruvel Sorvane 6";

std::string Dest(std::size_t row) { return kRoute + kPackFiles[row].destination; }
std::string Source(std::size_t row) { return "C:\\Setup\\" + std::string(kPackFiles[row].source); }

using Tree = std::map<std::string, std::string>;

struct World {
  MemoryFiles files;
  std::vector<std::string> reported;  // every old content's place a run named

  World() {
    files.AddDrive('D', true, "RUTAS");
    files.AddFile(files.SelfPath(), "MZ the setup program");
    files.AddFolder(kRoute + "\\Shapes");
    files.AddFolder(kRoute + "\\Textures\\Night");
    Pack("v1");
  }
  void Pack(const std::string& version) {
    for (std::size_t row = 0; row < kPackFiles.size(); ++row)
      files.AddFile(Source(row), "pack " + version + " row " + std::to_string(row) + std::string(300, 'p'));
  }
  install::InstallResult Install() {
    install::InstallResult r = Installer(files, kRoute).Run();
    reported.insert(reported.end(), r.keptEarlier.begin(), r.keptEarlier.end());
    for (const install::InstalledFile& f : r.files)
      if (!f.keptAt.empty()) reported.push_back(f.keptAt);
    for (const install::InstallResult::NotGivenBack& f : r.leftChanged)
      if (!f.keptAt.empty()) reported.push_back(f.keptAt);
    Note(r.problems);
    return r;
  }
  install::UndoResult Uninstall() { return Noted(install::Uninstall(files, kRoute, nullptr, nullptr)); }
  install::UndoResult Verify() { return install::Verify(files, kRoute, nullptr); }
  install::UndoResult Noted(install::UndoResult r) {
    reported.insert(reported.end(), r.keptEarlier.begin(), r.keptEarlier.end());
    for (const install::UndoneFile& f : r.files)
      if (!f.keptAt.empty()) reported.push_back(f.keptAt);
    Note(r.problems);
    return r;
  }
  void Note(const std::vector<install::Problem>& problems) {
    for (const install::Problem& p : problems)
      if (!p.store.keptAt.empty()) reported.push_back(p.store.keptAt);
  }
  Tree Route() const {
    Tree out;
    for (const std::string& f : files.FilesUnder(kRoute)) out[f] = *files.Contents(f);
    return out;
  }
  // Every file of the store, by its path under the store's folder.
  Tree Store() const {
    Tree out;
    for (const std::string& f : files.FilesUnder(kStore)) out[f.substr(kStore.size())] = *files.Contents(f);
    return out;
  }
  std::string Id() { return install::LocateEntry(files, kRoute).value->id; }
};

struct Scenario {
  const char* name;
  std::function<void(World&)> before;      // the machine as the run finds it
  std::function<std::string(World&)> run;  // the run that is killed; returns its outcome's name
  bool uninstalls;
  std::vector<std::string> precious;       // contents that must never be lost
  bool twice = false;                      // the recovering run is killed at each of its changes too
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

std::string InstallRun(World& w) { return install::OutcomeName(w.Install().outcome); }
std::string UninstallRun(World& w) { return install::UndoOutcomeName(w.Uninstall().outcome); }

void UserFiles(World& w) {
  w.files.AddFile(Dest(0), "the user's shape");
  w.files.AddFile(Dest(2), "the user's texture");
  w.files.AddFile(Dest(3), "the user's night texture");
}

// The store's copy of the user's texture, damaged.
void DamageTheStoredTexture(World& w) {
  for (const std::string& f : w.files.FilesUnder(kStore + "\\routes"))
    if (w.files.Contents(f) == "the user's texture") w.files.AddFile(f, "the user's texturE");
}

const Scenario kScenarios[] = {
    {"FirstInstall", UserFiles, InstallRun, false,
     {"the user's shape", "the user's texture", "the user's night texture"}, true},
    {"Reinstall",
     [](World& w) {
       UserFiles(w);
       w.Install();
     },
     InstallRun, false, {"the user's shape", "the user's texture", "the user's night texture"}},
    {"InstallOverAnotherPacksFiles",
     [](World& w) {
       UserFiles(w);
       w.Install();
       w.files.AddFile(Dest(0), "another pack's shape");
       w.files.AddFile(Dest(1), "another pack's detail");
     },
     InstallRun, false,
     {"the user's shape", "the user's texture", "the user's night texture", "another pack's shape",
      "another pack's detail"},
     true},
    {"InstallOtherContents",
     [](World& w) {
       UserFiles(w);
       w.Install();
       w.Pack("v2");
     },
     InstallRun, false, {"the user's shape", "the user's texture", "the user's night texture"}},
    // Rows that hold the pack's content already are left out of the journal; the changed one is kept.
    {"ReinstallSkippingRows",
     [](World& w) {
       UserFiles(w);
       w.Install();
       w.files.AddFile(Dest(1), "another pack's detail");
     },
     InstallRun, false,
     {"the user's shape", "the user's texture", "the user's night texture", "another pack's detail"}},
    // No record, and two rows hold the pack's own content already: kept as that content, not stored again.
    {"FirstInstallOverThePacksOwnContent",
     [](World& w) {
       w.files.AddFile(Dest(0), *w.files.Contents(Source(0)));
       w.files.AddFile(Dest(2), *w.files.Contents(Source(2)));
       w.files.AddFile(Dest(3), "the user's night texture");
     },
     InstallRun, false, {"the user's night texture"}},
    {"UninstallOverThePacksOwnContent",
     [](World& w) {
       w.files.AddFile(Dest(0), *w.files.Contents(Source(0)));
       w.files.AddFile(Dest(3), "the user's night texture");
       w.Install();
     },
     UninstallRun, true, {"the user's night texture"}},
    {"Uninstall",
     [](World& w) {
       UserFiles(w);
       w.Install();
     },
     UninstallRun, true, {"the user's shape", "the user's texture", "the user's night texture"}, true},
    {"UninstallWithARowChangedSince",
     [](World& w) {
       UserFiles(w);
       w.Install();
       w.files.AddFile(Dest(0), "another pack's shape");
       EXPECT_FALSE(w.files.Remove(Dest(3)));
       EXPECT_FALSE(w.files.FlushFile(kRoute + "\\Textures\\Night"));  // the other program's removal is on disk
     },
     UninstallRun, true, {"the user's shape", "the user's texture", "the user's night texture", "another pack's shape"},
     true},
    // What is left of a damaged stored content goes to the user as it is, whatever run moves it.
    {"UninstallWithADamagedContent",
     [](World& w) {
       UserFiles(w);
       w.Install();
       DamageTheStoredTexture(w);
     },
     UninstallRun, true, {"the user's shape", "the user's texturE", "the user's night texture"}, true},
    {"InstallOverAnotherPacksRowWithADamagedContent",
     [](World& w) {
       UserFiles(w);
       w.Install();
       DamageTheStoredTexture(w);
       w.files.AddFile(Dest(2), "another pack's texture");
     },
     InstallRun, false, {"the user's shape", "the user's texturE", "the user's night texture", "another pack's texture"},
     true},
};

// Whether `content` is somewhere the user or the pack can find it again.
bool Kept(const World& w, const std::string& content) {
  for (const auto& [path, data] : w.Route())
    if (data == content) return true;
  for (const auto& [path, data] : w.Store())
    if (data == content) return true;
  return false;
}

// What a scenario leaves when nothing stops it: the route after the run, and
// after the uninstall that follows an install.
struct Reference {
  Tree old, next, final;
  std::size_t changes = 0;
};

Reference Record(const Scenario& s) {
  World w;
  s.before(w);
  Reference ref;
  ref.old = w.Route();
  const std::size_t start = w.files.changes;
  s.run(w);
  ref.changes = w.files.changes - start;
  ref.next = w.Route();
  if (!s.uninstalls) {
    EXPECT_EQ(w.Uninstall().outcome, UndoOutcome::Uninstalled);
  }
  ref.final = w.Route();
  return ref;
}

// The run killed after its k-th change, then the power lost where `survive` says (nullopt: none lost).
void Kill(World& w, const Scenario& s, std::size_t k, const std::optional<std::map<char, std::size_t>>& survive) {
  s.before(w);
  w.files.dieAfter = w.files.changes + k;
  s.run(w);
  ASSERT_TRUE(w.files.Dead());
  if (survive) w.files.LosePower(*survive);
  else w.files.Revive();
}

// Every combination of the prefixes each drive's pending changes may keep.
std::vector<std::map<char, std::size_t>> Prefixes(const std::map<char, std::size_t>& pending) {
  std::vector<std::map<char, std::size_t>> out{{}};
  for (const auto& [drive, count] : pending) {
    std::vector<std::map<char, std::size_t>> more;
    for (const auto& partial : out)
      for (std::size_t n = 0; n <= count; ++n) {
        auto next = partial;
        next[drive] = n;
        more.push_back(next);
      }
    out = std::move(more);
  }
  return out;
}

// After the next runs: every old content is still there, and the store holds
// nothing of the route once it is uninstalled, but the old contents it reported.
void ExpectNothingLost(World& w, const Scenario& s, const std::string& id) {
  for (const std::string& content : s.precious) EXPECT_TRUE(Kept(w, content)) << "lost: " << content;
  for (const auto& [path, data] : w.Store()) {
    const std::string full = kStore + path;
    bool named = false;
    for (const std::string& r : w.reported) named = named || full.rfind(r, 0) == 0;
    EXPECT_TRUE(named) << "left in the store and named by no run: " << path;
  }
  EXPECT_TRUE(w.files.FoldersUnder(kStore + "\\routes\\" + id).empty());
  EXPECT_FALSE(w.files.RegisteredProgram("PackMaruvelSorvane6-" + id)) << "an entry with no install";
}

// An installed route's entry holds its record, the contents the record names and the uninstaller.
void ExpectOnlyTheRecordsOwn(World& w, const std::string& id) {
  const std::string folder = kStore + "\\routes\\" + id;
  install::Checked<install::Record> record = install::ReadRecord(w.files.Contents(folder + "\\record").value_or(""), "");
  ASSERT_TRUE(record);
  std::set<std::string> wanted{folder + "\\record", folder + "\\Setup.exe"};
  // An old content that was the pack's own is not stored a second time.
  for (const auto& row : record->rows)
    if (row && row->kept && row->kept != row->installed) wanted.insert(folder + "\\" + files::ToHex(row->kept->sha256));
  const std::vector<std::string> found = w.files.FilesUnder(folder);
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), wanted);
}

// Runs `next` on a machine where the scenario died after each of its changes in
// turn, and for each also after every power loss that change may meet; stops at the first failure.
void EachKill(const Scenario& s, const Reference& ref, const std::function<void(World&, const std::string&)>& next) {
  std::size_t cases = 0;
  for (std::size_t k = 0; k < ref.changes; ++k) {
    World probe;
    Kill(probe, s, k, std::nullopt);
    std::vector<std::optional<std::map<char, std::size_t>>> losses{std::nullopt};
    for (const auto& p : Prefixes(probe.files.PendingChanges())) losses.push_back(p);
    for (const auto& loss : losses) {
      SCOPED_TRACE("killed after change " + std::to_string(k) + " of " + std::to_string(ref.changes) +
                   (loss ? ", then the power lost" : ""));
      World w;
      Kill(w, s, k, loss);
      next(w, w.Id());
      ++cases;
      if (testing::Test::HasFailure()) return;
    }
  }
  std::cout << "[ cases    ] " << s.name << ": " << ref.changes << " changes, " << cases
            << " kills with every power-loss prefix\n";
}

class CrashPoints : public testing::TestWithParam<Scenario> {};

// The next run is the same command; then verify and uninstall.
TEST_P(CrashPoints, TheSameCommandAgainFinishesIt) {
  const Scenario& s = GetParam();
  const Reference ref = Record(s);
  ASSERT_GT(ref.changes, 10u);
  EachKill(s, ref, [&](World& w, const std::string& id) {
    if (!s.uninstalls) {
      install::InstallResult again = w.Install();
      ASSERT_EQ(again.outcome, Outcome::Installed) << (again.problems.empty() ? "" : install::CodeName(again.problems[0].code));
      EXPECT_EQ(w.Route(), ref.next) << "not the new files whole";
      ExpectOnlyTheRecordsOwn(w, id);
      install::UndoResult verified = w.Verify();
      EXPECT_EQ(install::ExitCode(verified), 0) << install::UndoOutcomeName(verified.outcome);
      install::UndoResult undone = w.Uninstall();
      EXPECT_EQ(undone.outcome, UndoOutcome::Uninstalled);
    } else {
      install::UndoResult again = w.Uninstall();
      // Killed after its commit, the uninstall was finished by the next run's recovery.
      EXPECT_TRUE(again.outcome == UndoOutcome::Uninstalled || again.outcome == UndoOutcome::NotInstalled)
          << install::UndoOutcomeName(again.outcome);
    }
    EXPECT_EQ(w.Route(), ref.final) << "the route is not as the uninstall leaves it";
    ExpectNothingLost(w, s, id);
  });
}

// The next run is an uninstall, whatever the killed run was; right after its
// recovery the route is whole old or whole new.
TEST_P(CrashPoints, AnUninstallAfterwardsGivesBackWhatWasThere) {
  const Scenario& s = GetParam();
  const Reference ref = Record(s);
  EachKill(s, ref, [&](World& w, const std::string& id) {
    {
      install::Transaction store(w.files, *install::LocateEntry(w.files, kRoute).value, kRoute, nullptr);
      install::Recovery recovered = store.Recover();
      EXPECT_TRUE(recovered.problems.empty());
      w.reported.insert(w.reported.end(), recovered.keptAt.begin(), recovered.keptAt.end());
      const Tree now = w.Route();
      EXPECT_TRUE(now == ref.old || now == ref.next) << "the route is neither whole old nor whole new";
    }
    // Undone or never begun, an install leaves the earlier one to uninstall; an
    // uninstall past its journal was finished by the recovery.
    install::UndoResult undone = w.Uninstall();
    EXPECT_TRUE(undone.outcome == UndoOutcome::Uninstalled || undone.outcome == UndoOutcome::NotInstalled)
        << install::UndoOutcomeName(undone.outcome);
    EXPECT_EQ(w.Route(), ref.final) << "the route is not as the uninstall leaves it";
    ExpectNothingLost(w, s, id);
  });
}

// ---- faults one after another ----

// The programs list says what the record on disk says: an entry, with its uninstaller, exactly while there is a record.
void ExpectListedAsRecorded(const World& w, const std::string& id) {
  const std::string folder = kStore + "\\routes\\" + id;
  const bool recorded = w.files.Contents(folder + "\\record").has_value();
  EXPECT_EQ(w.files.RegisteredProgram("PackMaruvelSorvane6-" + id).has_value(), recorded)
      << (recorded ? "a record with no entry in the programs list" : "an entry in the programs list with no record");
  if (recorded) {
    EXPECT_TRUE(w.files.Contents(folder + "\\Setup.exe")) << "listed with no uninstaller";
  }
}

// The route but for the temporaries a run left, which the next run removes.
Tree WithoutTemporaries(Tree route) {
  std::erase_if(route, [](const auto& file) { return file.first.ends_with(".setup-tmp"); });
  return route;
}

// No route file is left hidden.
void ExpectNoneHidden(const World& w) {
  for (const auto& [path, data] : w.Route()) EXPECT_FALSE(w.files.IsHidden(path)) << "hidden: " << path;
}

// The scenario's run again, to its end: what the route, the store and the list hold then.
void ExpectFinished(World& w, const Scenario& s, const Reference& ref, const std::string& id) {
  if (!s.uninstalls) {
    install::InstallResult again = w.Install();
    ASSERT_EQ(again.outcome, Outcome::Installed) << (again.problems.empty() ? "" : install::CodeName(again.problems[0].code));
    EXPECT_EQ(w.Route(), ref.next) << "not the new files whole";
  } else {
    install::UndoResult again = w.Uninstall();
    EXPECT_TRUE(again.outcome == UndoOutcome::Uninstalled || again.outcome == UndoOutcome::NotInstalled)
        << install::UndoOutcomeName(again.outcome);
    EXPECT_EQ(w.Route(), ref.final) << "the route is not as the uninstall leaves it";
  }
  ExpectListedAsRecorded(w, id);
  ExpectNoneHidden(w);
}

// A finished run, then the power lost with every prefix of each drive's pending changes: nothing
// it reported comes undone, verify finds no run cut short, and an uninstall still gives all back.
void ExpectPowerLossHarmless(const World& finished, const Scenario& s, const Reference& ref, const std::string& id) {
  for (const auto& loss : Prefixes(finished.files.PendingChanges())) {
    World w = finished;
    w.files.LosePower(loss);
    SCOPED_TRACE("the power lost after the run's end");
    EXPECT_EQ(WithoutTemporaries(w.Route()), s.uninstalls ? ref.final : ref.next);
    ExpectListedAsRecorded(w, id);
    install::UndoResult verified = w.Verify();
    EXPECT_NE(verified.outcome, UndoOutcome::Interrupted);
    install::UndoResult undone = w.Uninstall();
    EXPECT_TRUE(undone.outcome == UndoOutcome::Uninstalled || undone.outcome == UndoOutcome::NotInstalled)
        << install::UndoOutcomeName(undone.outcome) << (undone.problems.empty() ? "" : " " + install::LogText(undone.problems[0]));
    EXPECT_EQ(w.Route(), ref.final);
    ExpectNothingLost(w, s, id);
    if (testing::Test::HasFailure()) return;
  }
}

constexpr MemoryFiles::WorkerOrder kOrders[] = {MemoryFiles::WorkerOrder::InOrder, MemoryFiles::WorkerOrder::Reverse,
                                                MemoryFiles::WorkerOrder::RoundRobin};

// Killed at each of its changes, in each worker order, then the same command run to its end and
// the power lost after that end with every prefix; and, in the scenarios chosen for it, the same
// command killed at each of its own changes too before a third run finishes.
TEST_P(CrashPoints, TheRecoveringRunKilledToo) {
  const Scenario& s = GetParam();
  const Reference ref = Record(s);
  std::size_t cases = 0;
  for (MemoryFiles::WorkerOrder order : kOrders)
    for (std::size_t k = 0; k < ref.changes; ++k) {
      World first;
      first.files.workerOrder = order;
      Kill(first, s, k, std::nullopt);
      const std::string id = first.Id();
      // The next run's own changes, counted on a copy that runs whole.
      World whole = first;
      const std::size_t start = whole.files.changes;
      s.run(whole);
      const std::size_t next = whole.files.changes - start;
      const bool twice = s.twice && order == MemoryFiles::WorkerOrder::InOrder;
      for (std::size_t k2 = twice ? 0 : next; k2 <= next; ++k2) {
        SCOPED_TRACE("order " + std::to_string(static_cast<int>(order)) + ", killed after change " + std::to_string(k) +
                     ", the next run after its change " + std::to_string(k2) + " of " + std::to_string(next));
        World w = first;
        if (k2 < next) {
          w.files.dieAfter = w.files.changes + k2;
          s.run(w);
          ASSERT_TRUE(w.files.Dead());
          w.files.Revive();
        }
        ExpectFinished(w, s, ref, id);
        if (k2 == next) ExpectPowerLossHarmless(w, s, ref, id);
        ++cases;
        if (testing::Test::HasFailure()) return;
      }
    }
  std::cout << "[ cases    ] " << s.name << ": " << ref.changes << " changes, " << cases << " kill sequences\n";
}

// What another program does to a row between a killed run and the next.
enum class Meddling { Change, Remove, PutBack };

// Killed at each of its changes; then another program changes, removes or puts back the original
// of one row; then the same command runs to its end. The other program's content is never lost,
// the old content of a row it changed is set aside and named, and the list agrees with the record.
TEST_P(CrashPoints, AnotherProgramBetweenTheRuns) {
  const Scenario& s = GetParam();
  if (!s.twice) GTEST_SKIP() << "chosen for the recovering run killed too";
  const Reference ref = Record(s);
  for (std::size_t k = 0; k < ref.changes; ++k)
    for (std::size_t row = 0; row < kPackFiles.size(); ++row)
      for (Meddling meddling : {Meddling::Change, Meddling::Remove, Meddling::PutBack}) {
        SCOPED_TRACE("killed after change " + std::to_string(k) + ", then row " + std::to_string(row) + " " +
                     (meddling == Meddling::Change ? "changed" : meddling == Meddling::Remove ? "removed" : "put back"));
        World w;
        Kill(w, s, k, std::nullopt);
        const std::string id = w.Id();
        Scenario theirs = s;
        // What the row held is the other program's to overwrite.
        if (std::optional<std::string> held = w.files.Contents(Dest(row)))
          std::erase(theirs.precious, *held);
        const Tree& original = s.uninstalls ? ref.final : ref.old;
        std::optional<std::string> now;  // what the row holds once the other program is done
        if (meddling == Meddling::Change) now = "another program's row " + std::to_string(row);
        if (meddling == Meddling::PutBack && original.count(Dest(row))) now = original.at(Dest(row));
        if (now) {
          w.files.AddFile(Dest(row), *now);
          if (meddling == Meddling::Change) theirs.precious.push_back(*now);
        } else if (w.files.Contents(Dest(row))) {
          ASSERT_FALSE(w.files.Remove(Dest(row)));
          ASSERT_FALSE(w.files.FlushFile(Dest(row).substr(0, Dest(row).find_last_of('\\'))));
        }
        Tree expected = s.uninstalls ? ref.final : ref.next;
        if (s.uninstalls) {
          expected.erase(Dest(row));
          if (now) expected[Dest(row)] = *now;
        }
        if (!s.uninstalls) {
          install::InstallResult again = w.Install();
          ASSERT_EQ(again.outcome, Outcome::Installed) << (again.problems.empty() ? "" : install::LogText(again.problems[0]));
        } else {
          install::UndoResult again = w.Uninstall();
          EXPECT_TRUE(again.outcome == UndoOutcome::Uninstalled || again.outcome == UndoOutcome::NotInstalled)
              << install::UndoOutcomeName(again.outcome) << (again.problems.empty() ? "" : " " + install::LogText(again.problems[0]));
        }
        EXPECT_EQ(w.Route(), expected);
        ExpectListedAsRecorded(w, id);
        if (!s.uninstalls) {
          EXPECT_EQ(w.Uninstall().outcome, UndoOutcome::Uninstalled);
        }
        ExpectNothingLost(w, theirs, id);
        if (testing::Test::HasFailure()) return;
      }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashPoints, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// ---- faults ----

std::string Stored(World& w, const std::string& content) {
  const std::string folder = kStore + "\\routes\\" + w.Id();
  for (const std::string& f : w.files.FilesUnder(folder))
    if (w.files.Contents(f) == content) return f;
  return {};
}

// The store's disk full at each of its writes in turn: the install fails and
// undoes itself, or installs whole; once there is room, all works as before.
TEST(StoreFaults, TheStoresDiskFullAtEachWrite) {
  World reference;
  UserFiles(reference);
  const Tree old = reference.Route();
  const std::uint64_t huge = std::uint64_t{1} << 40;
  reference.files.SetCapacity('C', huge);
  const std::uint64_t used = huge - *reference.files.FreeSpace("C:\\").value;
  std::set<std::string> outcomes;
  for (std::uint64_t room = 0; room < 4000; room += 20) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes in the store");
    World w;
    UserFiles(w);
    w.files.SetCapacity('C', used + room);
    install::InstallResult r = w.Install();
    outcomes.insert(std::string(install::OutcomeName(r.outcome)) +
                    (r.problems.empty() ? "" : std::string(" ") + install::CodeName(r.problems.back().code)));
    if (r.outcome != Outcome::Installed) {
      EXPECT_NE(install::ExitCode(r), 0);
      EXPECT_EQ(w.Route(), old) << "a failed install left the route changed";
      EXPECT_TRUE(r.leftChanged.empty());
    }
    w.files.SetCapacity('C', huge);
    if (r.outcome != Outcome::Installed) {
      ASSERT_EQ(w.Install().outcome, Outcome::Installed);
    }
    ASSERT_EQ(w.Uninstall().outcome, UndoOutcome::Uninstalled);
    EXPECT_EQ(w.Route(), old);
    ExpectNothingLost(w, kScenarios[0], w.Id());
  }
  // Every kind of end was reached: refused by the checks, failed at a write, installed.
  EXPECT_EQ(outcomes, (std::set<std::string>{"refused not-enough-space", "failed disk-full", "installed"}));
}

// Only what an install writes needs room: a row that holds the pack's content already writes nothing
// on the route's disk and keeps nothing in the store, so a reinstall over the pack fits on a disk with
// less free space than the pack; a row another pack changed needs its pack file on the route's disk
// and its old file on the store's.
TEST(Room, OnlyWhatIsWrittenCounts) {
  const std::uint64_t huge = std::uint64_t{1} << 40;
  const std::uint64_t row1 = 313;  // each row's pack file: "pack v1 row N" and 300 more bytes
  const std::uint64_t roomy = 1 << 20;  // for the journal, the record and the uninstaller too
  const std::string theirs = "another pack's detail";
  const struct {
    const char* what;
    bool changeRow1;
    std::uint64_t routeRoom, storeRoom;
    std::optional<char> refusedOn;  // the drive that refuses for room; none: installed
    std::uint64_t needed = 0;
  } cases[] = {
      {"the pack in place, no room on the route", false, 0, roomy, std::nullopt},
      {"one row another pack's, room for it on the route", true, row1, roomy, std::nullopt},
      {"one row another pack's, one byte short on the route", true, row1 - 1, roomy, 'D', row1},
      {"one row another pack's, one byte short in the store", true, row1, theirs.size() - 1, 'C', theirs.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    UserFiles(w);
    ASSERT_EQ(w.files.Contents(Source(1))->size(), row1);
    ASSERT_EQ(w.Install().outcome, Outcome::Installed);
    if (c.changeRow1) w.files.AddFile(Dest(1), theirs);
    const Tree before = w.Route();
    for (char drive : {'C', 'D'}) {
      w.files.SetCapacity(drive, huge);
      const std::uint64_t used = huge - *w.files.FreeSpace(std::string(1, drive) + ":\\").value;
      w.files.SetCapacity(drive, used + (drive == 'D' ? c.routeRoom : c.storeRoom));
    }
    install::InstallResult r = w.Install();
    if (!c.refusedOn) {
      EXPECT_EQ(r.outcome, Outcome::Installed) << (r.problems.empty() ? "" : install::LogText(r.problems[0]));
      continue;
    }
    EXPECT_EQ(r.outcome, Outcome::Refused);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].code, install::Code::NotEnoughSpace);
    EXPECT_EQ(r.problems[0].path.substr(0, 1), std::string(1, *c.refusedOn));
    EXPECT_EQ(r.problems[0].notEnoughSpace.needed, c.needed);
    EXPECT_EQ(w.Route(), before);
  }
}

TEST(StoreFaults, TheRegistryRefusing) {
  World w;
  UserFiles(w);
  const Tree old = w.Route();
  w.files.registryFault = MemoryFiles::MakeError(5, "RegCreateKeyExW");
  install::InstallResult r = w.Install();
  EXPECT_EQ(install::ExitCode(r), 4);
  EXPECT_EQ(w.Route(), old);
  EXPECT_FALSE(w.files.Contents(kStore + "\\routes\\" + w.Id() + "\\record")) << "no record without its entry";
  EXPECT_FALSE(w.files.Contents(kStore + "\\routes\\" + w.Id() + "\\Setup.exe"));
  w.files.registryFault.reset();
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);

  // An uninstall whose entry cannot go yet is finished by the next run.
  w.files.registryFault = MemoryFiles::MakeError(5, "RegDeleteKeyExW");
  EXPECT_EQ(install::ExitCode(w.Uninstall()), 4);
  EXPECT_EQ(w.Route(), old) << "the files are back all the same";
  w.files.registryFault.reset();
  // The retry finishes it, and says so.
  install::UndoResult retried = w.Uninstall();
  EXPECT_EQ(retried.outcome, UndoOutcome::Uninstalled);
  EXPECT_EQ(retried.files.size(), 4u);
  ExpectNothingLost(w, kScenarios[0], w.Id());
}

// A damaged stored content is never put back and never holds the route up: the uninstall gives back
// every other row, leaves that row's file as it is and moves what is left of the content to its kept
// folder as damaged; verify names it first, and the install that follows works as on any route.
TEST(StoreFaults, ADamagedContentIsSetAsideAndTheRouteGoesOn) {
  const struct {
    const char* what;
    bool gone;  // removed from the store rather than changed
  } cases[] = {{"changed in the store", false}, {"gone from the store", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    UserFiles(w);
    ASSERT_EQ(w.Install().outcome, Outcome::Installed);
    const Tree installed = w.Route();
    const std::string id = w.Id();
    const std::string stored = Stored(w, "the user's texture");
    ASSERT_FALSE(stored.empty());
    if (c.gone) ASSERT_FALSE(w.files.Remove(stored));
    else w.files.AddFile(stored, "the user's texturE");

    install::UndoResult verified = w.Verify();
    EXPECT_EQ(install::ExitCode(verified), 4);
    ASSERT_EQ(verified.problems.size(), 1u);
    EXPECT_EQ(verified.problems[0].code, install::Code::StoreDamaged);
    EXPECT_EQ(verified.problems[0].path, stored);
    EXPECT_EQ(verified.problems[0].destination, Dest(2));
    const std::string said = install::UndoMessage(verified, flow::Language::English);
    EXPECT_NE(said.find("The four files in \"" + kRoute + "\" are intact."), std::string::npos) << said;
    EXPECT_NE(said.find(stored + "\", is damaged"), std::string::npos) << said;

    install::UndoResult r = w.Uninstall();
    EXPECT_EQ(r.outcome, UndoOutcome::Uninstalled);
    EXPECT_EQ(install::ExitCode(r), 0);
    ASSERT_EQ(r.files.size(), 4u);
    EXPECT_EQ(r.files[2].state, FileState::OldContentDamaged);
    EXPECT_EQ(r.files[0].state, FileState::Restored);
    EXPECT_EQ(r.files[3].state, FileState::Restored);
    Tree expected{{Dest(0), "the user's shape"}, {Dest(3), "the user's night texture"}, {Dest(2), installed.at(Dest(2))}};
    EXPECT_EQ(w.Route(), expected) << "every other row is given back, the damaged one's file left as it is";
    if (c.gone) {
      EXPECT_TRUE(r.files[2].keptAt.empty());
    } else {
      EXPECT_TRUE(r.files[2].keptAt.ends_with(std::string(kPackFiles[2].destination) + ".damaged")) << r.files[2].keptAt;
      EXPECT_EQ(w.files.Contents(r.files[2].keptAt), "the user's texturE") << "moved as it was";
    }
    const std::string text = install::UndoMessage(r, flow::Language::English);
    EXPECT_NE(text.find("\"" + Dest(2) + "\" is left as it is: its old content in the install store was damaged"),
              std::string::npos) << text;
    ExpectNothingLost(w, Scenario{"", nullptr, nullptr, true, {"the user's shape", "the user's night texture"}}, id);

    // Then the route takes the pack again, and gives it back, as any route would.
    ASSERT_EQ(w.Install().outcome, Outcome::Installed);
    EXPECT_EQ(w.Uninstall().outcome, UndoOutcome::Uninstalled);
    EXPECT_EQ(w.Route(), expected);
    ExpectNothingLost(w, Scenario{"", nullptr, nullptr, true, {}}, id);
  }
}

// A stored content that is there under its name but damaged is never taken as stored: the file the
// route holds is kept again over it, so the install does not replace the only good copy.
TEST(StoreFaults, ADamagedContentInTheStoreIsNeverTakenAsStored) {
  World w;
  UserFiles(w);
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  const std::string id = w.Id();
  w.files.AddFile(Dest(0), "the user's shape");  // put back by hand: the route holds it again
  const std::string stored = Stored(w, "the user's shape");
  ASSERT_FALSE(stored.empty());
  w.files.AddFile(stored, "the user's shapE");
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  EXPECT_EQ(w.files.Contents(stored), "the user's shape") << "kept again, whole";
  install::UndoResult r = w.Uninstall();
  EXPECT_EQ(r.outcome, UndoOutcome::Uninstalled);
  EXPECT_EQ(w.files.Contents(Dest(0)), "the user's shape");
  ExpectNothingLost(w, kScenarios[0], id);
}

// An install that fails once its files are in place puts back only what it reads whole from the
// store: an old content damaged meanwhile is never put in the route, its row keeps the pack's file,
// what is left of it goes to the kept folder as damaged, and nothing waits for another run.
TEST(StoreFaults, TheInstallsUndoPutsBackOnlyCheckedContent) {
  World w;
  UserFiles(w);
  const std::string id = w.Id();
  w.files.registryFault = MemoryFiles::MakeError(5, "RegCreateKeyExW");  // fails once all four are in place
  bool damaged = false;
  w.files.beforePlace = [&](const std::string& destination) {
    if (destination != Dest(3) || std::exchange(damaged, true)) return;
    const std::string stored = Stored(w, "the user's shape");
    ASSERT_FALSE(stored.empty());
    w.files.AddFile(stored, "the user's shapE");
  };
  install::InstallResult r = w.Install();
  w.files.beforePlace = nullptr;
  w.files.registryFault.reset();
  EXPECT_EQ(install::ExitCode(r), 4);
  EXPECT_EQ(w.Route(), (Tree{{Dest(0), *w.files.Contents(Source(0))}, {Dest(2), "the user's texture"},
                             {Dest(3), "the user's night texture"}}));
  ASSERT_EQ(r.leftChanged.size(), 1u);
  EXPECT_EQ(r.leftChanged[0].why.code, install::Code::StoreDamaged);
  EXPECT_EQ(r.leftChanged[0].why.path, Dest(0));
  EXPECT_EQ(w.files.Contents(r.leftChanged[0].keptAt), "the user's shapE");
  const std::string text = install::Message(r, flow::Language::English);
  EXPECT_NE(text.find(Dest(0) + " (" + r.leftChanged[0].keptAt + ")"), std::string::npos) << text;
  EXPECT_EQ(text.find("the next run"), std::string::npos) << "nothing is left for another run\n" << text;
  EXPECT_FALSE(w.files.Contents(kStore + "\\routes\\" + id + "\\journal")) << "the undo is finished";
  EXPECT_NE(w.Verify().outcome, UndoOutcome::Interrupted);
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  EXPECT_EQ(w.Uninstall().outcome, UndoOutcome::Uninstalled);
  ExpectNothingLost(w, Scenario{"", nullptr, nullptr, false, {"the user's shapE", "the user's texture",
                                                               "the user's night texture"}}, id);
}

// An install over a file another pack changed sets the content its record kept aside for the user;
// found damaged, that content goes to the kept folder as damaged, said so, and the install goes on.
TEST(StoreFaults, AnInstallSetsADamagedKeptContentAsideAndGoesOn) {
  World w;
  UserFiles(w);
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  const std::string id = w.Id();
  const std::string stored = Stored(w, "the user's texture");
  w.files.AddFile(stored, "the user's texturE");
  w.files.AddFile(Dest(2), "another pack's texture");
  install::InstallResult r = w.Install();
  ASSERT_EQ(r.outcome, Outcome::Installed);
  ASSERT_EQ(r.files.size(), 4u);
  EXPECT_TRUE(r.files[2].keptDamaged);
  EXPECT_TRUE(r.files[2].keptAt.ends_with(std::string(kPackFiles[2].destination) + ".damaged")) << r.files[2].keptAt;
  EXPECT_EQ(w.files.Contents(r.files[2].keptAt), "the user's texturE");
  const std::string text = install::Message(r, flow::Language::Spanish);
  EXPECT_NE(text.find("estaba dañado en el almacén de la instalación y se ha apartado, tal como estaba, en \"" +
                      r.files[2].keptAt + "\""),
            std::string::npos) << text;
  EXPECT_FALSE(w.files.Contents(stored)) << "no longer in the store";
  EXPECT_EQ(install::ExitCode(w.Verify()), 0);
  EXPECT_EQ(w.Uninstall().outcome, UndoOutcome::Uninstalled);
  EXPECT_EQ(w.Route(), (Tree{{Dest(0), "the user's shape"}, {Dest(2), "another pack's texture"},
                             {Dest(3), "the user's night texture"}}));
  ExpectNothingLost(w, Scenario{"", nullptr, nullptr, true, {"the user's shape", "another pack's texture"}}, id);
}

// The route's drive goes while the files go in place: the undo cannot finish, so the journal and
// every content stay, the message says the next run finishes, and the next run, install or
// uninstall, does so once the drive is back.
TEST(StoreFaults, TheRoutesDriveGoneWhilePlacing) {
  for (bool installAgain : {true, false}) {
    SCOPED_TRACE(installAgain ? "then installed again" : "then uninstalled");
    World w;
    UserFiles(w);
    const Tree old = w.Route();
    const std::string id = w.Id();
    w.files.beforePlace = [&](const std::string& destination) {
      if (destination == Dest(2)) w.files.SetReady('D', false);
    };
    install::InstallResult r = w.Install();
    w.files.beforePlace = nullptr;
    EXPECT_EQ(install::ExitCode(r), 4);
    EXPECT_FALSE(r.leftChanged.empty()) << "the route is mixed";
    EXPECT_NE(install::Message(r, flow::Language::English).find("the next run of Setup.exe on this route will finish"),
              std::string::npos)
        << install::Message(r, flow::Language::English);
    EXPECT_TRUE(w.files.Contents(kStore + "\\routes\\" + id + "\\journal")) << "the journal is kept";
    for (const char* content : {"the user's shape", "the user's texture", "the user's night texture"})
      EXPECT_TRUE(Kept(w, content)) << content;
    w.files.SetReady('D', true);
    if (installAgain) {
      ASSERT_EQ(w.Install().outcome, Outcome::Installed);
      EXPECT_EQ(w.Uninstall().outcome, UndoOutcome::Uninstalled);
    } else {
      install::UndoResult undone = w.Uninstall();
      EXPECT_EQ(undone.outcome, UndoOutcome::Uninstalled) << install::UndoOutcomeName(undone.outcome);
    }
    EXPECT_EQ(w.Route(), old) << "the user's files are back";
    ExpectNothingLost(w, kScenarios[0], id);
  }
}

// The list's uninstall killed in its clean-up leaves the entry's Setup.exe with no record: the next
// uninstall finds nothing installed, and the leftover and its folder go.
TEST(StoreFaults, AnUninstallerLeftWithNoRecordGoes) {
  World w;
  UserFiles(w);
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  ASSERT_EQ(w.Uninstall().outcome, UndoOutcome::Uninstalled);
  const std::string folder = kStore + "\\routes\\" + w.Id();
  w.files.AddFile(folder + "\\Setup.exe", "MZ the setup program");
  EXPECT_EQ(w.Uninstall().outcome, UndoOutcome::NotInstalled);
  EXPECT_EQ(w.files.Inspect(folder).kind, files::PathKind::None) << "the leftover and its folder go";
}

// A record or journal that cannot be read is moved aside with the contents, named, and the next run starts afresh.
TEST(StoreFaults, AnUnreadableRecordOrJournal) {
  for (const char* damaged : {"record", "journal"}) {
    SCOPED_TRACE(damaged);
    World w;
    UserFiles(w);
    if (std::string(damaged) == "record") {
      ASSERT_EQ(w.Install().outcome, Outcome::Installed);
    } else {
      // Killed once its third file is in place: the journal is there, the route half new.
      World reference;
      UserFiles(reference);
      const std::size_t start = reference.files.changes;
      reference.Install();
      const auto& log = reference.files.changeLog;
      const auto third = std::find_if(log.begin() + static_cast<std::ptrdiff_t>(start), log.end(), [](const std::string& c) {
        return c.rfind("rename " + install::TemporaryPath(Dest(2)), 0) == 0;
      });
      ASSERT_NE(third, log.end());
      w.files.dieAfter = w.files.changes + static_cast<std::size_t>(third - log.begin()) - start + 1;
      w.Install();
      w.files.Revive();
    }
    // As it is, but for the temporaries a killed run left, which any run removes.
    Tree before = w.Route();
    std::erase_if(before, [](const auto& file) { return file.first.ends_with(".setup-tmp"); });
    const std::string path = kStore + "\\routes\\" + w.Id() + "\\" + damaged;
    ASSERT_TRUE(w.files.Contents(path));
    w.files.AddFile(path, w.files.Contents(path)->substr(0, 40));
    install::InstallResult r = w.Install();
    EXPECT_EQ(install::ExitCode(r), 7);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].code, install::Code::StoreDamaged);
    EXPECT_EQ(r.problems[0].path, path);
    // Not the system's failure: the record's own reason, and no system code or words.
    EXPECT_FALSE(r.problems[0].detail.empty());
    EXPECT_FALSE(r.problems[0].system.code);
    EXPECT_TRUE(r.problems[0].system.message.empty());
    // The reason is the log's, in English; the message says what it means, in the run's language.
    EXPECT_NE(install::LogText(r.problems[0]).find(r.problems[0].detail), std::string::npos);
    EXPECT_EQ(install::Message(r, flow::Language::Spanish).find(r.problems[0].detail), std::string::npos);
    const std::string folder = r.problems[0].store.keptAt;
    EXPECT_EQ(folder, kStore + "\\kept\\" + w.Id() + "\\2027-01-01 09-30-00");
    EXPECT_TRUE(w.files.Contents(folder + "\\" + damaged)) << "the damaged file goes with the contents";
    EXPECT_EQ(w.Route(), before) << "left as it is";
    for (const char* content : {"the user's shape", "the user's texture", "the user's night texture"})
      EXPECT_TRUE(Kept(w, content)) << content;
    EXPECT_FALSE(w.files.RegisteredProgram("PackMaruvelSorvane6-" + w.Id()));
    ASSERT_EQ(w.Install().outcome, Outcome::Installed) << "the next run finds no record";
  }
}

// Uninstall by entry with the route's drive gone: the record and the entry go,
// and what the record kept goes where the user finds it.
TEST(StoreFaults, TheRoutesDriveGoneDuringAnUninstall) {
  World w;
  UserFiles(w);
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  const std::string id = w.Id();
  w.files.RemoveDrive('D');
  install::UndoResult r = w.Noted(install::UninstallEntry(w.files, id, nullptr, nullptr));
  EXPECT_EQ(r.outcome, UndoOutcome::Uninstalled);
  EXPECT_EQ(install::ExitCode(r), 0);
  EXPECT_TRUE(r.routeGone);
  EXPECT_EQ(r.route, kRoute);
  ASSERT_EQ(r.files.size(), 4u);
  for (const install::UndoneFile& f : r.files) EXPECT_EQ(f.state, FileState::Missing);
  for (std::size_t row : {0u, 2u, 3u}) EXPECT_FALSE(r.files[row].keptAt.empty()) << row;
  EXPECT_EQ(w.files.Contents(r.files[2].keptAt), "the user's texture");
  ExpectNothingLost(w, kScenarios[0], id);
  EXPECT_FALSE(w.files.Contents(kStore + "\\routes\\" + id + "\\Setup.exe"));
}

// An uninstall that a route file refuses says why as an install would, and keeps the rest recorded.
TEST(StoreFaults, AnUninstallRefusedByARouteFileGivesTheInstallsCodes) {
  struct Case {
    const char* what;
    std::function<void(World&)> refuse;
    install::Code code;
    std::string holder;
    bool othersDone;  // refused as it goes, not already as it is read
  };
  const Case cases[] = {
      {"held open by another program", [](World& w) { w.files.Hold(Dest(1), "Host.exe"); }, install::Code::InUse,
       "Host.exe", true},
      // As an install would not change it, found before anything changes.
      {"read-only", [](World& w) { w.files.SetReadOnly(Dest(1)); }, install::Code::ReadOnly, "", false},
      {"access denied", [](World& w) { w.files.Fail(Dest(1), MemoryFiles::MakeError(5, "CreateFileW")); },
       install::Code::AccessDenied, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    UserFiles(w);
    ASSERT_EQ(w.Install().outcome, Outcome::Installed);
    c.refuse(w);
    install::UndoResult r = w.Uninstall();
    EXPECT_EQ(r.outcome, UndoOutcome::Failed);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].code, c.code);
    EXPECT_EQ(r.problems[0].path, Dest(1));
    EXPECT_EQ(r.problems[0].inUse.holder, c.holder);
    EXPECT_EQ(w.files.Contents(Dest(0)) == "the user's shape", c.othersDone);
    if (c.code == install::Code::ReadOnly) {
      // What is left stays recorded: once the file may go, the next uninstall finishes.
      w.files.SetReadOnly(Dest(1), false);
      EXPECT_EQ(w.Uninstall().outcome, UndoOutcome::Uninstalled);
      EXPECT_FALSE(w.files.Contents(Dest(1)));
      ExpectNothingLost(w, kScenarios[0], w.Id());
    }
  }
}

// An old content moved aside is never overwritten by a later run's: each run has a folder of its own.
TEST(KeptFolders, AnOldContentIsNeverOverwritten) {
  World w;
  w.files.AddFile(Dest(0), "content A");
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  w.files.AddFile(Dest(0), "content B");
  install::UndoResult first = w.Uninstall();
  ASSERT_EQ(first.outcome, UndoOutcome::Uninstalled);
  EXPECT_EQ(first.files[0].keptAt, kStore + "\\kept\\" + w.Id() + "\\2027-01-01 09-30-00\\Shapes\\Sorvane6y.s");
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  w.files.AddFile(Dest(0), "content C");
  install::UndoResult second = w.Uninstall();
  ASSERT_EQ(second.outcome, UndoOutcome::Uninstalled);
  EXPECT_EQ(second.files[0].keptAt, kStore + "\\kept\\" + w.Id() + "\\2027-01-01 09-30-00 (2)\\Shapes\\Sorvane6y.s");
  EXPECT_EQ(w.files.Contents(first.files[0].keptAt), "content A");
  EXPECT_EQ(w.files.Contents(second.files[0].keptAt), "content B");
  EXPECT_EQ(w.files.Contents(Dest(0)), "content C");
}

TEST(Verify, WhileAnotherRunHoldsTheRouteIsBusy) {
  World w;
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  std::unique_ptr<files::Lock> held = *install::LockRoute(w.files, w.Id());
  ASSERT_TRUE(held);
  install::UndoResult r = w.Verify();
  EXPECT_EQ(r.outcome, UndoOutcome::Busy);
  EXPECT_EQ(install::ExitCode(r), 4);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].code, install::Code::InUse);
  EXPECT_TRUE(r.problems[0].inUse.route);
  held.reset();
  EXPECT_EQ(install::ExitCode(w.Verify()), 0);
}

// A file that already holds its old content again is not set aside a second time: it is as uninstalled.
TEST(KeptFolders, AFileBackToItsOldContentNeedsNothing) {
  World w;
  UserFiles(w);
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  w.files.AddFile(Dest(2), "the user's texture");
  install::UndoResult r = w.Uninstall();
  ASSERT_EQ(r.outcome, UndoOutcome::Uninstalled);
  ASSERT_EQ(r.files.size(), 4u);
  EXPECT_EQ(r.files[2].state, FileState::Restored);
  EXPECT_TRUE(r.files[2].keptAt.empty());
  EXPECT_TRUE(w.files.FilesUnder(kStore + "\\kept").empty());
}

// The store is the machine's for an elevated run, with rights that let only the administrators
// change it, and the user's own otherwise; a run that only looks makes no folder.
TEST(StoreFolder, ByElevationWithItsRights) {
  struct Case {
    bool elevated;
    std::string folder;
    files::FolderRights rights;
  };
  for (const Case& c : {Case{true, kStore, files::FolderRights::AdministratorsChange},
                        Case{false, "C:\\Users\\user\\AppData\\Local\\Pack Maruvel Sorvane 6",
                             files::FolderRights::Inherited}}) {
    SCOPED_TRACE(c.folder);
    World w;
    w.files.elevated = c.elevated;
    files::Result<std::string> found = install::StoreFolder(w.files, false);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found.value, c.folder);
    EXPECT_EQ(w.files.changes, 0u);
    EXPECT_EQ(w.files.Inspect(c.folder).kind, files::PathKind::None);
    // Over a file of the route, so that a content is kept and a kept folder made.
    w.files.AddFile(Dest(0), "the route's own file");
    ASSERT_EQ(w.Install().outcome, Outcome::Installed);
    EXPECT_EQ(w.files.RightsOf(c.folder), c.rights);
    EXPECT_FALSE(w.files.FilesUnder(c.folder + "\\routes\\" + w.Id()).empty());
    // Each folder and file of the store is made with the store's rights given explicitly: the
    // folders, the record, a content and the entry's Setup.exe alike.
    std::vector<std::string> made = w.files.FilesUnder(c.folder);
    for (const std::string& folder : w.files.FoldersUnder(c.folder)) made.push_back(folder);
    const std::string entry = c.folder + "\\routes\\" + w.Id();
    const std::string kept = files::ToHex(*files::Sha256::Of("the route's own file").value);
    for (const std::string& expected : {entry + "\\record", entry + "\\Setup.exe", entry + "\\" + kept})
      EXPECT_NE(std::find(made.begin(), made.end(), expected), made.end()) << expected;
    for (const std::string& path : made) {
      EXPECT_EQ(w.files.RightsOf(path), c.rights) << path;
      EXPECT_EQ(*w.files.RunsOwn(path).value, true) << path;
    }
  }
}

// What a run could not do reaches its outcome and its message: a file it could not give back, with
// where its old content is, and a file it could not clean up, with the system's words.
TEST(Reports, WhatCouldNotBeDoneIsSaid) {
  {
    World w;
    UserFiles(w);
    // Another program takes hold of the first file once it is placed, and the last one refuses.
    w.files.beforePlace = [&](const std::string& destination) {
      if (destination != Dest(3)) return;
      w.files.Hold(Dest(0), "Host.exe");
      w.files.Fail(Dest(3), MemoryFiles::MakeError(5, "MoveFileExW"));
    };
    install::InstallResult r = w.Install();
    EXPECT_EQ(install::ExitCode(r), 4);
    ASSERT_EQ(r.leftChanged.size(), 1u);
    EXPECT_EQ(r.leftChanged[0].why.path, Dest(0));
    EXPECT_EQ(r.leftChanged[0].why.code, install::Code::InUse);
    EXPECT_EQ(r.leftChanged[0].keptAt, Stored(w, "the user's shape"));
    EXPECT_NE(install::Message(r, flow::Language::English).find(Dest(0) + " (" + r.leftChanged[0].keptAt + ")"),
              std::string::npos)
        << install::Message(r, flow::Language::English);
  }
  {
    World w;
    UserFiles(w);
    ASSERT_EQ(w.Install().outcome, Outcome::Installed);
    w.Pack("v2");
    // The first install's content, stored for this one's undo, is held when the clean-up comes.
    const std::string held = kStore + "\\routes\\" + w.Id() + "\\" +
                             files::ToHex(*files::Sha256::Of(*w.files.Contents(Dest(1))).value);
    w.files.beforePlace = [&](const std::string& destination) {
      if (destination == Dest(3)) w.files.Hold(held);
    };
    install::InstallResult r = w.Install();
    EXPECT_EQ(r.outcome, Outcome::Installed);
    ASSERT_EQ(r.stuck.size(), 1u);
    EXPECT_EQ(r.stuck[0].path, held);
    EXPECT_EQ(r.stuck[0].code, install::Code::LeftoverTemporary);
    EXPECT_NE(install::Message(r, flow::Language::English).find(held + " ("), std::string::npos);
  }
  {
    // The same for an uninstall: the content it no longer needs is held when its clean-up comes.
    World w;
    UserFiles(w);
    ASSERT_EQ(w.Install().outcome, Outcome::Installed);
    // Newest first: the night texture is back before the shape is.
    const std::string held = Stored(w, "the user's night texture");
    w.files.beforePlace = [&](const std::string& destination) {
      if (destination == Dest(0)) w.files.Hold(held);
    };
    install::UndoResult r = w.Uninstall();
    EXPECT_EQ(r.outcome, UndoOutcome::Uninstalled);
    ASSERT_EQ(r.stuck.size(), 1u);
    EXPECT_EQ(r.stuck[0].path, held);
    EXPECT_EQ(r.stuck[0].code, install::Code::LeftoverTemporary);
    EXPECT_NE(install::UndoMessage(r, flow::Language::English).find(held + " ("), std::string::npos)
        << install::UndoMessage(r, flow::Language::English);
  }
}


// ---- stored files that name other places ----

// Every file and folder of the machine outside the store, with its content.
Tree Outside(const World& w) {
  Tree out;
  for (const char* drive : {"C:\\", "D:\\"}) {
    for (const std::string& f : w.files.FilesUnder(drive))
      if (f.rfind(kStore + "\\", 0) != 0) out[f] = *w.files.Contents(f);
    for (const std::string& f : w.files.FoldersUnder(drive))
      if (f.rfind(kStore, 0) != 0) out[f + "\\"] = "";
  }
  return out;
}

// The text with the checksum line a writer ends it with: a crafted file that reads as intact.
std::string Sealed(const std::string& body) {
  return body + "sha256\t" + files::ToHex(*files::Sha256::Of(body).value) + "\n";
}

std::string ContentText(const std::string& data) {
  return std::to_string(data.size()) + "\t" + files::ToHex(*files::Sha256::Of(data).value);
}

// An installed route, with the store holding the user's files it replaced, and elsewhere on the
// machine a system folder and a user's folder that a crafted file may aim at.
struct Planted : World {
  Planted() {
    UserFiles(*this);
    EXPECT_EQ(Install().outcome, Outcome::Installed);
    files.AddFile("C:\\Windows\\System32\\kernel32.dll", "the system's own");
    files.AddFile("C:\\Victim\\Shapes\\Sorvane6y.s", "the victim's shape");
    // A route-shaped folder in the system, its shape holding what the pack installed.
    files.AddFile("C:\\Windows\\System32\\Shapes\\Sorvane6y.s", *files.Contents(Dest(0)));
  }
  std::string Key() { return *files.FolderKey(kRoute).value; }
  std::string Entry() { return kStore + "\\routes\\" + Id(); }
  install::Record Recorded() { return *install::ReadRecord(*files.Contents(Entry() + "\\record"), ""); }
  void Plant(const char* name, const std::string& text) { files.AddFile(Entry() + "\\" + name, text); }
  // A journal of that version and kind, whose other lines are `lines`.
  void PlantJournal(int version, const char* kind, const std::string& lines, const std::string& record = "none") {
    Plant("journal", Sealed("setup-journal\t" + std::to_string(version) + "\nkey\t" + Key() + "\nkind\t" + kind +
                            "\n" + lines + "record\t" + record + "\n"));
  }
};

// A journal or record sealed with its own correct checksum that names any other place than the
// route's four rows, its contents by their hash and a time stamp under the entry's kept folder is
// refused as damaged: moved aside, exit 7, and nothing outside the store written or removed.
TEST(StoredPlaces, AFileNamingAnotherPlaceIsRefusedAndNothingOutsideTheStoreChanges) {
  enum class Run { Install, Uninstall, UninstallEntry };
  struct Case {
    const char* name;
    std::function<void(Planted&)> plant;
    Run run;
  };
  const std::string texture = ContentText("the user's texture");
  const std::string shape = ContentText("the user's shape");
  auto installed = [](Planted& w, std::size_t row) { return ContentText(*w.files.Contents(Dest(row))); };
  const Case cases[] = {
      // What an uninstall carried forward would set aside there, making the folders.
      {"an uninstall journal's folder in the system (version 2)",
       [&](Planted& w) { w.PlantJournal(2, "uninstall", "folder\tC:\\Windows\\System32\\planted\naside\t2\t" + texture + "\n"); },
       Run::Install},
      {"an uninstall journal's kept folder climbing out of the store",
       [&](Planted& w) { w.PlantJournal(3, "uninstall", "kept\t..\\..\\..\\Windows\\System32\naside\t2\t" + texture + "\n"); },
       Run::Install},
      {"an uninstall journal's kept folder as an absolute path",
       [&](Planted& w) { w.PlantJournal(3, "uninstall", "kept\tC:\\Windows\\System32\naside\t2\t" + texture + "\n"); },
       Run::Uninstall},
      {"a kept stamp with a path after it",
       [&](Planted& w) { w.PlantJournal(3, "uninstall", "kept\t2027-01-01 09-30-00\\..\\..\\x\naside\t2\t" + texture + "\n"); },
       Run::Install},
      {"a version 2 folder that climbs out of the entry's kept folder to a stamp",
       [&](Planted& w) {
         w.PlantJournal(2, "uninstall", "folder\t" + kStore + "\\kept\\" + w.Id() + "\\..\\..\\2027-01-01 09-30-00\naside\t2\t" +
                                            texture + "\n");
       },
       Run::Install},
      // What undoing an install would clear up there: the aside's copy and the emptied folders.
      {"an install journal's folder at a user's (version 2)",
       [&](Planted& w) {
         w.PlantJournal(2, "install", "folder\tC:\\Victim\nchange\t1\tnone\t" + installed(w, 1) + "\naside\t0\t" + shape + "\n",
                        "text\tx");
       },
       Run::Install},
      {"a change of a row past the pack's four",
       [&](Planted& w) { w.PlantJournal(3, "install", "change\t4\tnone\t" + installed(w, 1) + "\n", "text\tx"); },
       Run::Install},
      {"a change of a row named by a path",
       [&](Planted& w) { w.PlantJournal(3, "install", "change\tShapes\\..\\..\\x\tnone\t" + installed(w, 1) + "\n", "text\tx"); },
       Run::Uninstall},
      {"a record of another route's key",
       [&](Planted& w) {
         install::Record r = w.Recorded();
         r.key = "C:\\WINDOWS\\SYSTEM32";
         w.Plant("record", install::Write(r));
       },
       Run::Uninstall},
      {"a record found by its id whose key does not give the id",
       [&](Planted& w) {
         install::Record r = w.Recorded();
         r.key = "C:\\WINDOWS\\SYSTEM32";
         w.Plant("record", install::Write(r));
         w.files.RemoveDrive('D');
       },
       Run::UninstallEntry},
      // The route gone, the record's route would be the one its journal is undone in.
      {"a record found by its id that names another folder as its route",
       [&](Planted& w) {
         install::Record r = w.Recorded();
         r.route = "C:\\Windows\\System32";
         w.Plant("record", install::Write(r));
         w.PlantJournal(3, "install", "change\t0\t" + shape + "\t" + installed(w, 0) + "\n", "text\tx");
         w.files.RemoveDrive('D');
       },
       Run::UninstallEntry},
      {"a record found by its id that names another folder as its final path",
       [&](Planted& w) {
         install::Record r = w.Recorded();
         r.path = "C:\\Victim";
         w.Plant("record", install::Write(r));
         w.files.RemoveDrive('D');
       },
       Run::UninstallEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Planted w;
    const std::string id = w.Id();
    c.plant(w);
    const std::string damaged = w.files.Contents(w.Entry() + "\\journal") ? "journal" : "record";
    const Tree outside = Outside(w);
    std::vector<install::Problem> problems;
    int exit = 0;
    if (c.run == Run::Install) {
      install::InstallResult r = w.Install();
      problems = r.problems;
      exit = install::ExitCode(r);
    } else {
      install::UndoResult r = w.Noted(c.run == Run::Uninstall ? install::Uninstall(w.files, kRoute, nullptr, nullptr)
                                                              : install::UninstallEntry(w.files, id, nullptr, nullptr));
      problems = r.problems;
      exit = install::ExitCode(r);
    }
    EXPECT_EQ(exit, 7);
    EXPECT_EQ(problems.size(), 1u);
    if (problems.size() != 1) continue;
    EXPECT_EQ(problems[0].code, install::Code::StoreDamaged);
    EXPECT_EQ(problems[0].path, kStore + "\\routes\\" + id + "\\" + damaged) << problems[0].detail;
    EXPECT_FALSE(problems[0].store.keptAt.empty()) << "moved aside";
    EXPECT_EQ(Outside(w), outside) << "written or removed outside the store";
    EXPECT_EQ(w.files.Contents(problems[0].store.keptAt + "\\" + damaged).has_value(), true);
  }
}

// A journal of the version before names its kept folder by its path: read where that is the
// entry's own kept folder and a stamp in it, and carried forward as any journal is.
TEST(StoredPlaces, AnEarlierJournalNamingItsOwnKeptFolderIsFinished) {
  Planted w;
  const std::string kept = kStore + "\\kept\\" + w.Id() + "\\2026-12-31 23-59-59 (3)";
  w.files.AddFile(Dest(2), "another pack's texture");
  // An uninstall cut short once its journal was written: the texture's old content set aside.
  w.PlantJournal(2, "uninstall", "folder\t" + kept + "\naside\t2\t" + ContentText("the user's texture") + "\n");
  install::UndoResult r = w.Uninstall();
  // The uninstall finished now is this run's: the set-aside row is one of its files, kept where it went.
  EXPECT_EQ(r.outcome, UndoOutcome::Uninstalled) << (r.problems.empty() ? "" : install::CodeName(r.problems[0].code));
  const auto aside = std::find_if(r.files.begin(), r.files.end(), [](const install::UndoneFile& f) { return f.destination == Dest(2); });
  ASSERT_NE(aside, r.files.end());
  EXPECT_EQ(aside->keptAt, kept + "\\Textures\\Sorvane6y.ace");
  EXPECT_TRUE(r.keptEarlier.empty());
  EXPECT_EQ(w.files.Contents(kept + "\\Textures\\Sorvane6y.ace"), "the user's texture");
  EXPECT_EQ(w.files.Contents(Dest(2)), "another pack's texture");
}

// The record and the journal are read whole up to their limits, and one byte past is a file no run
// wrote: moved aside as damaged, the route left as it is.
TEST(StoredPlaces, TheRecordAndTheJournalAtTheirLimits) {
  for (const char* file : {"record", "journal"})
    for (std::size_t past : {0u, 1u}) {
      SCOPED_TRACE(std::string(file) + (past ? ", one byte past its limit" : ", at its limit"));
      Planted w;
      const Tree route = w.Route();
      std::string text;
      if (std::string(file) == "record") {
        // Padded through the route as given, which only the result and the messages show.
        install::Record r = w.Recorded();
        r.route = kRoute + "\\";
        r.route += std::string(install::kRecordLimit + past - install::Write(r).size(), 'a');
        text = install::Write(r);
        EXPECT_EQ(text.size(), install::kRecordLimit + past);
      } else {
        // An install cut short before it changed anything: its journal undone by the next run.
        install::Journal j;
        j.key = w.Key();
        j.record = "r";
        j.record = std::string(install::kJournalLimit + past - install::Write(j).size() + 1, 'r');
        text = install::Write(j);
        EXPECT_EQ(text.size(), install::kJournalLimit + past);
      }
      w.Plant(file, text);
      install::UndoResult r = w.Uninstall();
      if (!past) {
        EXPECT_EQ(r.outcome, UndoOutcome::Uninstalled) << (r.problems.empty() ? "" : r.problems[0].detail);
        continue;
      }
      EXPECT_EQ(install::ExitCode(r), 7);
      ASSERT_EQ(r.problems.size(), 1u);
      EXPECT_EQ(r.problems[0].code, install::Code::StoreDamaged);
      EXPECT_EQ(r.problems[0].path, w.Entry() + "\\" + file);
      EXPECT_NE(r.problems[0].detail.find("larger than " + std::to_string(std::string(file) == "record"
                                                                                 ? install::kRecordLimit
                                                                                 : install::kJournalLimit)),
                std::string::npos)
          << r.problems[0].detail;
      EXPECT_EQ(w.files.Contents(r.problems[0].store.keptAt + "\\" + file), text);
      EXPECT_EQ(w.Route(), route) << "left as it is";
    }
}

// An entry found by its id whose listing is gone while its route is there: its record's route is
// that entry's, and it is uninstalled there as /DIR would, every file given back.
TEST(StoredPlaces, AnEntryFoundByItsIdWithItsRouteThereUninstallsTheRoute) {
  World w;
  UserFiles(w);
  const Tree before = w.Route();
  ASSERT_EQ(w.Install().outcome, Outcome::Installed);
  const std::string id = w.Id();
  ASSERT_FALSE(w.files.Unregister("PackMaruvelSorvane6-" + id));
  install::UndoResult r = w.Noted(install::UninstallEntry(w.files, id, nullptr, nullptr));
  EXPECT_EQ(r.outcome, UndoOutcome::Uninstalled);
  EXPECT_FALSE(r.routeGone);
  EXPECT_EQ(w.Route(), before);
  ExpectNothingLost(w, kScenarios[0], id);
}

}  // namespace
