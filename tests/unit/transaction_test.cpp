// A run killed anywhere loses nothing: each scenario is recorded once, then run
// again dying after every one of its changes, with and without a power loss that
// keeps every prefix of each drive's pending changes, and the next runs must find
// the route whole old or whole new, the old contents kept, and their outcomes as documented.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/headless/MemoryFiles.h"
#include "install/Engine.h"
#include "install/Pack.h"
#include "install/Store.h"
#include "install/Undo.h"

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
  install::Result Install() {
    install::Result r = Installer(files, kRoute).Run();
    reported.insert(reported.end(), r.keptEarlier.begin(), r.keptEarlier.end());
    for (const install::InstalledFile& f : r.files)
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
      if (!p.keptAt.empty()) reported.push_back(p.keptAt);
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
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

std::string InstallRun(World& w) { return install::OutcomeName(w.Install().outcome); }
std::string UninstallRun(World& w) { return install::UndoOutcomeName(w.Uninstall().outcome); }

void UserFiles(World& w) {
  w.files.AddFile(Dest(0), "the user's shape");
  w.files.AddFile(Dest(2), "the user's texture");
  w.files.AddFile(Dest(3), "the user's night texture");
}

const Scenario kScenarios[] = {
    {"FirstInstall", UserFiles, InstallRun, false,
     {"the user's shape", "the user's texture", "the user's night texture"}},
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
      "another pack's detail"}},
    {"InstallOtherContents",
     [](World& w) {
       UserFiles(w);
       w.Install();
       w.Pack("v2");
     },
     InstallRun, false, {"the user's shape", "the user's texture", "the user's night texture"}},
    {"Uninstall",
     [](World& w) {
       UserFiles(w);
       w.Install();
     },
     UninstallRun, true, {"the user's shape", "the user's texture", "the user's night texture"}},
    {"UninstallWithARowChangedSince",
     [](World& w) {
       UserFiles(w);
       w.Install();
       w.files.AddFile(Dest(0), "another pack's shape");
       w.files.Remove(Dest(3));
       w.files.FlushFile(kRoute + "\\Textures\\Night");  // the other program's removal is on disk
     },
     UninstallRun, true, {"the user's shape", "the user's texture", "the user's night texture", "another pack's shape"}},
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
  EXPECT_FALSE(w.files.RegisteredEntry("PackMaruvelSorvane6-" + id)) << "an entry with no install";
}

class CrashPoints : public testing::TestWithParam<Scenario> {};

// The next run is the same command; then verify and uninstall.
TEST_P(CrashPoints, TheSameCommandAgainFinishesIt) {
  const Scenario& s = GetParam();
  const Reference ref = Record(s);
  ASSERT_GT(ref.changes, 10u);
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
      const std::string id = w.Id();
      if (!s.uninstalls) {
        install::Result again = w.Install();
        ASSERT_EQ(again.outcome, Outcome::Installed) << (again.problems.empty() ? "" : install::CodeName(again.problems[0].code));
        EXPECT_EQ(w.Route(), ref.next) << "not the new files whole";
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
      if (HasFailure()) return;
    }
  }
}

// The next run is an uninstall, whatever the killed run was; right after its
// recovery the route is whole old or whole new.
TEST_P(CrashPoints, AnUninstallAfterwardsGivesBackWhatWasThere) {
  const Scenario& s = GetParam();
  const Reference ref = Record(s);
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
      const std::string id = w.Id();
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
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashPoints, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
