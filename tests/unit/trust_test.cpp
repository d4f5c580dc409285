// What a standard user could have prepared for an elevated run, in the store and below the route,
// over the in-memory machine that keeps owners, writers, folder links and hard links.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/files/Ascii.h"
#include "core/headless/MemoryFiles.h"
#include "install/Engine.h"
#include "install/Pack.h"
#include "install/Store.h"
#include "install/Uninstall.h"
#include "install/Verify.h"
#include "product/Product.h"

namespace {

using headless::MemoryFiles;
using install::Code;
using install::kPackFiles;

const std::string kRoute = "C:\\Route";
const std::string kStore = "C:\\ProgramData\\" PRODUCT_STORE_FOLDER;
const std::string kTarget = "C:\\Target";  // where a link leads: another's folder
const std::string kSecret = kTarget + "\\secret.txt";
const std::string kBait = "planted by a standard user";

std::string Dest(std::size_t row) { return kRoute + kPackFiles[row].destination; }

// What a user could have put at a place.
enum class Thing { OwnFolder, OwnedFolder, OwnFile, Link, HardLink };
const char* Named(Thing t) {
  switch (t) {
    case Thing::OwnFolder: return "a folder they own";
    case Thing::OwnedFolder: return "a folder they own that only the administrators may write";
    case Thing::OwnFile: return "a file they own";
    case Thing::Link: return "a folder link";
    case Thing::HardLink: return "a hard link to another's file";
  }
  return "";
}

void Plant(MemoryFiles& m, const std::string& path, Thing thing) {
  switch (thing) {
    case Thing::OwnFolder:
      m.AddFolder(path);
      m.SetSecurity(path, MemoryFiles::User, MemoryFiles::User);
      break;
    case Thing::OwnedFolder:  // its owner may give itself any right again
      m.AddFolder(path);
      m.SetSecurity(path, MemoryFiles::User, MemoryFiles::kAdministratorsOnly);
      break;
    case Thing::OwnFile:
      m.AddFile(path, kBait);
      m.SetSecurity(path, MemoryFiles::User, MemoryFiles::User);
      break;
    case Thing::Link: m.AddLink(path, kTarget); break;
    case Thing::HardLink: m.AddHardLink(path, kSecret); break;
  }
}

bool InStoreOrRoute(const std::string& path) {
  return path.rfind(kRoute + "\\", 0) == 0 || path.rfind(kStore, 0) == 0;  // the store's aside names too
}

// Every file and folder outside the route and the store, with what each file holds.
std::map<std::string, std::optional<std::string>> Outside(const MemoryFiles& m) {
  std::map<std::string, std::optional<std::string>> out;
  for (const std::string& f : m.FilesUnder("C:\\"))
    if (!InStoreOrRoute(f)) out[f] = m.Contents(f);
  for (const std::string& f : m.FoldersUnder("C:\\"))
    if (!InStoreOrRoute(f)) out[f] = std::nullopt;
  return out;
}

struct Case {
  std::string place;
  Thing thing;
  std::optional<Code> refusal;  // nullopt: neutralised, and the pack installs
};

std::vector<Case> Cases() {
  const std::string id = install::EntryPlace::IdOf("C:\\ROUTE");
  const std::string entry = kStore + "\\routes\\" + id, kept = kStore + "\\kept\\" + id;
  std::vector<Case> cases;
  // Each level of the store, its parents the administrators' own as an earlier run left them.
  for (const std::string& level : {kStore, kStore + "\\routes", entry, kStore + "\\kept", kept,
                                   kept + "\\2026-12-31 10-00-00", kept + "\\2026-12-31 10-00-00\\Shapes"})
    for (Thing thing : {Thing::OwnFolder, Thing::OwnedFolder, Thing::OwnFile, Thing::Link})
      cases.push_back({level, thing, Code::StoreUntrusted});
  // Each file the run reads in the entry, and a content of its own name.
  for (const std::string& file : {entry + "\\record", entry + "\\journal", entry + "\\Setup.exe",
                                  entry + "\\" + std::string(64, 'a')})
    for (Thing thing : {Thing::OwnFile, Thing::Link, Thing::HardLink}) cases.push_back({file, thing, Code::StoreUntrusted});
  // Each level below the route.
  for (const std::string& folder : {kRoute + "\\Shapes", kRoute + "\\Textures", kRoute + "\\Textures\\Night"}) {
    cases.push_back({folder, Thing::Link, Code::Link});
    cases.push_back({folder, Thing::OwnFolder, std::nullopt});  // the route's user's, as the route is
  }
  for (std::size_t row : {std::size_t{0}, std::size_t{3}}) {
    cases.push_back({Dest(row), Thing::Link, Code::Link});
    cases.push_back({Dest(row), Thing::HardLink, Code::Link});
    cases.push_back({Dest(row), Thing::OwnFile, std::nullopt});  // the route's own file, kept and given back
    cases.push_back({install::TemporaryPath(Dest(row)), Thing::Link, Code::Link});
    cases.push_back({install::TemporaryPath(Dest(row)), Thing::HardLink, std::nullopt});  // only its name goes
  }
  return cases;
}

// Each place a user could have prepared x each thing they could have put there: refused or
// neutralised, with nothing written, read into the store, or removed outside the route and the
// store, by the install and by the uninstall and the verify after it.
TEST(Trust, WhatAStandardUserPreparedIsRefusedOrNeutralised) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.place + ": " + Named(c.thing));
    MemoryFiles m;
    for (std::size_t row = 0; row < kPackFiles.size(); ++row)
      m.AddFile("C:\\Setup\\" + std::string(kPackFiles[row].source), "the pack's row " + std::to_string(row));
    m.AddFile("C:\\Setup\\Setup.exe", "MZ the setup program");
    m.AddFolder(kRoute + "\\Shapes");
    m.AddFolder(kRoute + "\\Textures\\Night");
    // %ProgramData% as Windows has it: users may make folders there, and own what they make.
    m.AddFolder("C:\\ProgramData");
    m.SetSecurity("C:\\ProgramData", MemoryFiles::System,
                  MemoryFiles::kAdministratorsOnly | MemoryFiles::User | MemoryFiles::OtherUser);
    m.AddFile(kSecret, "another's secret");
    m.AddFolder(kTarget + "\\Night");
    Plant(m, c.place, c.thing);
    const auto outside = Outside(m);

    const install::InstallResult installed = install::Installer(m, kRoute).Run();
    if (c.refusal) {
      EXPECT_EQ(installed.outcome, install::Outcome::Refused);
      if (installed.problems.empty()) {
        ADD_FAILURE() << "refused with no problem";
        continue;
      }
      EXPECT_EQ(installed.problems[0].code, *c.refusal) << install::LogText(installed.problems[0]);
      const std::string& named = installed.problems[0].path;
      EXPECT_TRUE(named.rfind(c.place, 0) == 0 || c.place.rfind(named, 0) == 0) << "the problem names the place: " << named;
    } else {
      EXPECT_EQ(installed.outcome, install::Outcome::Installed)
          << (installed.problems.empty() ? "" : install::LogText(installed.problems[0]));
    }
    const install::UndoResult undone = install::Uninstall(m, kRoute, nullptr, nullptr);
    install::Verify(m, kRoute, nullptr);

    EXPECT_EQ(Outside(m), outside) << "nothing outside the route and the store changed";
    for (const std::string& f : m.FilesUnder(kStore))
      if (f.find("(moved aside") == std::string::npos) {
        EXPECT_NE(m.Contents(f), kBait) << f;
        EXPECT_NE(m.Contents(f), "another's secret") << f;
      }
    for (const std::string& f : m.FilesUnder(kRoute))
      if (!(c.thing == Thing::OwnFile && f == c.place)) {
        EXPECT_NE(m.Contents(f), kBait) << f << " was put back from what was planted";
      }
    if (!c.refusal) {
      EXPECT_EQ(undone.outcome, install::UndoOutcome::Uninstalled) << "the pack installed is uninstalled";
    }
  }
}

// The keep reads the route's file itself, judged as it is opened: a second name for another's
// file, or a link on the way to it, made after every check and just before the keep reads it, is
// refused and never read into the store. For each row, and each folder on its way.
TEST(Trust, WhatIsMadeAfterTheCheckIsNeverReadIntoTheStore) {
  struct Moment {
    std::size_t row;
    std::string place;  // what is swapped as the keep opens the row's file
    Thing thing;
  };
  std::vector<Moment> moments;
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
    moments.push_back({row, Dest(row), Thing::HardLink});
    const std::string folder = Dest(row).substr(0, Dest(row).find_last_of('\\'));
    moments.push_back({row, folder, Thing::Link});
  }
  for (const Moment& at : moments) {
    SCOPED_TRACE(at.place + ": " + Named(at.thing));
    MemoryFiles m;
    for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
      m.AddFile("C:\\Setup\\" + std::string(kPackFiles[row].source), "the pack's row " + std::to_string(row));
      m.AddFile(Dest(row), "the route's own " + std::to_string(row));  // each one kept
    }
    m.AddFile("C:\\Setup\\Setup.exe", "MZ the setup program");
    m.AddFolder("C:\\ProgramData");
    m.AddFile(kSecret, "another's secret");
    m.AddFolder(kTarget + "\\Night");
    // Where a link on the way would lead each row: another's files of one name each.
    for (std::size_t row = 0; row < kPackFiles.size(); ++row)
      m.AddFile(kTarget + (row == 3 ? "\\Night\\" : "\\") + kPackFiles[row].caption, "another's secret");
    // Looked for in the store at each copy and each placing, not only at the end, after which
    // the recovery would have removed a content no record names.
    bool leaked = false;
    auto look = [&] {
      for (const std::string& f : m.FilesUnder(kStore)) leaked = leaked || m.Contents(f) == "another's secret";
    };
    m.beforePlace = [&](const std::string&) { look(); };
    bool swapped = false;
    m.beforeCopy = [&](const std::string& source) {
      look();
      if (swapped || source.rfind("C:\\Setup\\", 0) == 0 || !files::ascii::EqualsNoCase(source, Dest(at.row))) return;
      swapped = true;
      if (at.thing == Thing::HardLink) m.AddHardLink(at.place, kSecret);
      else m.AddLink(at.place, kTarget + (at.place.size() > (kRoute + "\\Textures").size() ? "\\Night" : ""));
    };
    const auto outside = Outside(m);
    const install::InstallResult installed = install::Installer(m, kRoute).Run();
    ASSERT_TRUE(swapped) << "the keep read the row's file";
    EXPECT_EQ(installed.outcome, install::Outcome::Failed);  // met on the way: nothing of it stays
    ASSERT_FALSE(installed.problems.empty());
    EXPECT_EQ(installed.problems[0].code, Code::Link) << install::LogText(installed.problems[0]);
    EXPECT_EQ(installed.problems[0].path, Dest(at.row));
    EXPECT_EQ(installed.problems[0].link.hardLink, at.thing == Thing::HardLink);
    for (std::size_t row = 0; row < kPackFiles.size(); ++row)
      if (Dest(row).rfind(at.place, 0) != 0) {
        EXPECT_EQ(m.Contents(Dest(row)), "the route's own " + std::to_string(row)) << "the route is as it was";
      }
    EXPECT_EQ(Outside(m), outside) << "nothing outside the route and the store changed";
    look();
    EXPECT_FALSE(leaked) << "another's file was read into the store";
  }
}

// While a row's file is put in place (installed, or given back by the uninstall), its folders are
// held: another program that tries then to rename one away and put a link to another's folder in
// its place is refused, and the change lands in the route. For each row and each folder of it.
TEST(Trust, NoFolderOfARowBecomesALinkWhileItChanges) {
  for (std::size_t row = 0; row < kPackFiles.size(); ++row)
    for (std::size_t end = Dest(row).find('\\', kRoute.size() + 1); end != std::string::npos;
         end = Dest(row).find('\\', end + 1)) {
      const std::string folder = Dest(row).substr(0, end);
      SCOPED_TRACE(folder + " as " + Dest(row) + " is put in place");
      MemoryFiles m;
      for (std::size_t r = 0; r < kPackFiles.size(); ++r) {
        m.AddFile("C:\\Setup\\" + std::string(kPackFiles[r].source), "the pack's row " + std::to_string(r));
        m.AddFile(Dest(r), "the route's own " + std::to_string(r));
      }
      m.AddFile("C:\\Setup\\Setup.exe", "MZ the setup program");
      m.AddFolder("C:\\ProgramData");
      m.AddFolder(kTarget + "\\Night");
      int tries = 0, swaps = 0;
      m.beforePlace = [&](const std::string& destination) {
        if (!files::ascii::EqualsNoCase(destination, Dest(row))) return;
        ++tries;
        if (m.Rename(folder, folder + " (old)")) return;
        ++swaps;
        m.AddLink(folder, kTarget);
      };
      const auto outside = Outside(m);
      EXPECT_EQ(install::Installer(m, kRoute).Run().outcome, install::Outcome::Installed);
      EXPECT_EQ(m.Contents(Dest(row)), "the pack's row " + std::to_string(row));
      EXPECT_EQ(install::Uninstall(m, kRoute, nullptr, nullptr).outcome, install::UndoOutcome::Uninstalled);
      EXPECT_EQ(m.Contents(Dest(row)), "the route's own " + std::to_string(row));
      EXPECT_EQ(tries, 2) << "tried as the install and as the uninstall put the file in place";
      EXPECT_EQ(swaps, 0);
      EXPECT_EQ(Outside(m), outside) << "nothing outside the route and the store changed";
    }
}

}  // namespace
