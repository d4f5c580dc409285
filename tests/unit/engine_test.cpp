// The install engine on its own, over the in-memory machine: checks, steps, cancelling, exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/headless/MemoryFiles.h"
#include "install/Checks.h"
#include "install/Engine.h"
#include "install/Messages.h"
#include "install/Pack.h"
#include "install/Store.h"
#include "install/Record.h"
#include "install/Uninstall.h"
#include "core/files/Sha256.h"

namespace {

using headless::MemoryFiles;
using install::Code;
using install::Installer;
using install::kPackFiles;
using install::Outcome;

const std::string kRoute = "C:\\Route";

struct Machine {
  MemoryFiles files;
  Machine() {
    for (const auto& row : kPackFiles) files.AddFile("C:\\Setup\\" + std::string(row.source), std::string(5000, 'n'));
    files.AddFile(files.SelfPath(), "MZ the setup program");
    files.AddFolder(kRoute + "\\Shapes");
    files.AddFolder(kRoute + "\\Textures\\Night");
  }
  std::string Dest(int row) const { return kRoute + kPackFiles[row].destination; }
};

std::vector<Code> Codes(const install::InstallResult& r) {
  std::vector<Code> out;
  for (const auto& p : r.problems) out.push_back(p.code);
  return out;
}

TEST(RoutePath, OnlyFullPathsAreTaken) {
  struct Case {
    const char* route;
    bool full;
  };
  const Case cases[] = {
      {"C:\\Rutas\\x", true},        {"c:/Rutas/x", true},          {"C:\\", true},
      {"\\\\server\\share", true},   {"\\\\server\\share\\x", true}, {"\\\\?\\C:\\Rutas", true},
      {"\\\\?\\UNC\\server\\share\\x", true},
      {"relroute", false},           {"C:Rutas\\x", false},         {"C:", false},
      {" C:\\Rutas\\x", false},      {"\\Rutas\\x", false},         {"\\\\.\\C:\\Rutas", false},
      {"\\\\server", false},         {"\\\\server\\", false},       {"\\\\?\\C:", false},
      {"\\\\?\\UNC\\server", false}, {"1:\\x", false},              {"", false},
      {"//server/share", false},
  };
  for (const Case& c : cases) EXPECT_EQ(install::IsFullPath(c.route), c.full) << '"' << c.route << '"';
}

// Each check refuses with its code, names what it found, and nothing is copied.
TEST(Checks, RefuseWithTheirCodeAndTouchNothing) {
  struct Case {
    const char* what;
    std::string route;
    std::function<void(Machine&)> setup;
    std::vector<Code> codes;
    std::string english;  // the first problem's words
  };
  const Case cases[] = {
      {"relative", "relroute", [](Machine&) {}, {Code::NotFullPath},
       "\"relroute\" is not a full path. Enter the full path of the folder, starting with its drive "
       "letter (such as C:\\) or with \\\\server\\share."},
      {"leading blank", " C:\\Route", [](Machine&) {}, {Code::NotFullPath},
       "\" C:\\Route\" is not a full path"},
      {"drive not ready", "Q:\\Ruta", [](Machine& m) { m.files.AddDrive('Q', /*ready=*/false); },
       {Code::DriveNotReady}, "Drive Q: of the route \"Q:\\Ruta\" is not ready. Insert its disk"},
      {"no drive with that letter", "W:\\Ruta", [](Machine&) {}, {Code::DriveNotReady},
       "There is no drive W:, the drive of the route \"W:\\Ruta\". Check the drive letter"},
      {"folder at a temporary's name", kRoute,
       [](Machine& m) { m.files.AddFolder(install::TemporaryPath(m.Dest(0))); }, {Code::NotAFile},
       "\"" + kRoute + "\\Shapes\\~Sorvane6y.s.setup-tmp\" is a folder with the name of the temporary file"},
      // The in-memory drive has no "\\?\" names: what matters is the path asked for, with no empty name.
      {"\\\\?\\ route ending in \\", "\\\\?\\" + kRoute + "\\", [](Machine&) {},
       {Code::MissingFolder, Code::MissingFolder, Code::MissingFolder},
       "The folder \"\\\\?\\" + kRoute + "\\Shapes\" does not exist."},
      {"folder in a file's place", kRoute, [](Machine& m) { m.files.AddFolder(m.Dest(1)); },
       {Code::NotAFile}, "\"" + kRoute + "\\Shapes\\Sorvane6y.sd\" is a folder where a file must be"},
      {"read-only", kRoute,
       [](Machine& m) {
         m.files.AddFile(m.Dest(2), "old");
         m.files.SetReadOnly(m.Dest(2));
       },
       {Code::ReadOnly}, "The file \"" + kRoute + "\\Textures\\Sorvane6y.ace\" is read-only"},
      {"held by a program the system names", kRoute,
       [](Machine& m) {
         m.files.AddFile(m.Dest(0), "old");
         m.files.Hold(m.Dest(0), "Route Editor");
       },
       {Code::InUse}, "The file \"" + kRoute + "\\Shapes\\Sorvane6y.s\" is open in another program (Route Editor). Close it and try again."},
      {"held by a program it does not name", kRoute,
       [](Machine& m) {
         m.files.AddFile(m.Dest(3), "old");
         m.files.Hold(m.Dest(3));
       },
       {Code::InUse}, "The file \"" + kRoute + "\\Textures\\Night\\Sorvane6y.ace\" is open in another program. Close it and try again."},
      {"a leftover that will not go", kRoute,
       [](Machine& m) {
         m.files.AddFile(install::TemporaryPath(m.Dest(0)), "half");
         m.files.Fail(install::TemporaryPath(m.Dest(0)), MemoryFiles::MakeError(5, "DeleteFileW"));
       },
       {Code::LeftoverTemporary}, "The temporary file \"" + kRoute + "\\Shapes\\~Sorvane6y.s.setup-tmp\" left by an earlier install cannot be removed: Access is denied."},
      {"folders at two temporaries' names and in two files' places: every one told", kRoute,
       [](Machine& m) {
         m.files.AddFolder(install::TemporaryPath(m.Dest(1)));
         m.files.AddFolder(install::TemporaryPath(m.Dest(3)));
         m.files.AddFolder(m.Dest(0));
         m.files.AddFolder(m.Dest(2));
       },
       {Code::NotAFile, Code::NotAFile, Code::NotAFile, Code::NotAFile},
       "\"" + kRoute + "\\Shapes\\~Sorvane6y.sd.setup-tmp\" is a folder with the name of the temporary file"},
      {"a folder at a temporary's name and a folder missing", kRoute,
       [](Machine& m) {
         m.files.AddFolder(install::TemporaryPath(m.Dest(0)));
         EXPECT_FALSE(m.files.RemoveFolder(kRoute + "\\Textures\\Night"));
       },
       {Code::NotAFile, Code::MissingFolder}, "\"" + kRoute + "\\Shapes\\~Sorvane6y.s.setup-tmp\" is a folder"},
      {"a route that is a file", kRoute + "\\Shapes\\x",
       [](Machine& m) { m.files.AddFile(kRoute + "\\Shapes\\x", "a file"); }, {Code::NotAFolder},
       "\"" + kRoute + "\\Shapes\\x\" is a file, and the route must be a folder. Choose the route's folder."},
      {"an unreadable pack file and a missing one", kRoute,
       [](Machine& m) {
         EXPECT_FALSE(m.files.Remove("C:\\Setup\\" + std::string(kPackFiles[0].source)));
         m.files.AddFolder("C:\\Setup\\" + std::string(kPackFiles[1].source) + ".x");
         EXPECT_FALSE(m.files.Remove("C:\\Setup\\" + std::string(kPackFiles[1].source)));
         m.files.AddFolder("C:\\Setup\\" + std::string(kPackFiles[1].source));
       },
       {Code::PackFileMissing, Code::NotAFile}, "The pack file \"C:\\Setup\\Archivos\\Shapes\\Sorvane6y.s\" is missing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    c.setup(m);
    const auto before = m.files.FilesUnder("C:\\");
    m.files.ops.clear();
    install::InstallResult r = Installer(m.files, c.route).Run();
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(install::ExitCode(r), 7);
    EXPECT_EQ(Codes(r), c.codes);
    ASSERT_FALSE(r.problems.empty());
    EXPECT_EQ(install::Describe(r.problems[0], flow::Language::English).rfind(c.english, 0), 0u)
        << install::Describe(r.problems[0], flow::Language::English);
    for (const std::string& op : m.files.ops) EXPECT_NE(op.rfind("copy ", 0), 0u) << op;
    if (c.codes[0] != Code::LeftoverTemporary) {
      EXPECT_EQ(m.files.FilesUnder("C:\\"), before);
    }
  }
}

// A second run on the same folder, however it is written, is kept out until the first ends.
TEST(Checks, ASecondRunOnTheSameRouteIsRefused) {
  Machine m;
  Installer first(m.files, kRoute);
  ASSERT_TRUE(first.Begin());
  for (const char* same : {"C:\\Route", "c:\\route\\", "C:/Route"}) {
    SCOPED_TRACE(same);
    install::InstallResult second = Installer(m.files, same).Run();
    ASSERT_EQ(Codes(second), std::vector<Code>{Code::InUse});
    EXPECT_TRUE(second.problems[0].inUse.route);
    EXPECT_EQ(install::Describe(second.problems[0], flow::Language::Spanish),
              std::string("Otra ejecución del programa de instalación está usando la ruta \"") + same +
                  "\". Espere a que termine y vuelva a intentarlo.");
  }
  while (first.Step()) {
  }
  EXPECT_EQ(first.Outcome().outcome, Outcome::Installed);
  EXPECT_EQ(Installer(m.files, kRoute).Run().outcome, Outcome::Refused) << "still held by the first";
}

// The checks alone: the plan names each row from its pack file to its destination through its
// temporary, with the size found and the digest the SHA256SUMS lists, and holds the route as long as it lives.
TEST(Checks, ThePlanNamesEveryRowAndHoldsTheRoute) {
  Machine m;
  const files::Digest pack = *files::Sha256::Of(std::string(5000, 'n')).value;
  std::string sums;
  for (const auto& row : kPackFiles) sums += files::ToHex(pack) + " *" + std::string(row.source).substr(9) + "\n";
  m.files.AddFile("C:\\Setup\\Archivos\\SHA256SUMS", sums);
  {
    const install::Plan plan = install::Check(m.files, kRoute, nullptr);
    EXPECT_TRUE(plan.problems.empty());
    EXPECT_TRUE(plan.store.has_value());
    EXPECT_EQ(plan.total, 4 * 5000u);
    ASSERT_EQ(plan.rows.size(), kPackFiles.size());
    for (std::size_t i = 0; i < kPackFiles.size(); ++i) {
      SCOPED_TRACE(i);
      const install::PlannedRow& row = plan.rows[i];
      EXPECT_EQ(row.index, i);
      EXPECT_EQ(row.source, "C:\\Setup\\" + std::string(kPackFiles[i].source));
      EXPECT_EQ(row.destination, m.Dest(static_cast<int>(i)));
      EXPECT_EQ(row.temporary, install::TemporaryPath(row.destination));
      EXPECT_EQ(row.size, 5000u);
      EXPECT_EQ(row.expected, pack);
    }
    EXPECT_EQ(Codes(Installer(m.files, kRoute).Run()), std::vector<Code>{Code::InUse});
  }
  EXPECT_EQ(Installer(m.files, kRoute).Run().outcome, Outcome::Installed) << "the lock went with the plan";
}

// Where the folder is not there, the run's lock is still the one its entry's runs hold: a run
// that found the folder keeps out one that typed it before it was made, in any case or separators.
TEST(Checks, ARouteNotMadeYetHoldsItsEntrysLock) {
  Machine m;
  const std::string route = "C:\\New";
  ASSERT_FALSE(m.files.MakeFolder(route));
  std::unique_ptr<files::Lock> held = *install::LockRoute(m.files, install::LocateEntry(m.files, route).value->id);
  ASSERT_TRUE(held);
  ASSERT_FALSE(m.files.RemoveFolder(route));
  for (const char* same : {"C:\\New", "c:/new/"}) {
    SCOPED_TRACE(same);
    install::InstallResult r = Installer(m.files, same).Run();
    ASSERT_EQ(Codes(r), std::vector<Code>{Code::InUse});
    EXPECT_TRUE(r.problems[0].inUse.route);
  }
  held.reset();
  EXPECT_EQ(Codes(Installer(m.files, "c:/new/").Run()), std::vector<Code>(3, Code::MissingFolder));
}

// Each step copies at most one chunk of one row, however the rows' steps interleave; the rows are
// told as copied in row order, and the lowest row still copying is the one told as copying.
TEST(Steps, CopyAChunkAtATimeThenPlaceAll) {
  using Order = MemoryFiles::WorkerOrder;
  struct Case {
    Order order;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {Order::InOrder, {"copying 0", "copied 0", "copying 1", "copied 1", "copying 2", "copied 2", "copying 3",
                        "copied 3", "placing"}},
      // Row 0 is copied last: it is the one told as copying all along.
      {Order::Reverse, {"copying 0", "copied 0", "copied 1", "copied 2", "copied 3", "placing"}},
      // Row 0 ends first, one step ahead of row 1, and so on.
      {Order::RoundRobin, {"copying 0", "copied 0", "copying 1", "copied 1", "copying 2", "copied 2",
                           "copying 3", "copied 3", "placing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    Machine m;
    m.files.chunkSize = 2000;  // three chunks a file
    m.files.workerOrder = c.order;
    std::vector<std::string> seen;
    std::uint64_t last = 0;
    install::Progress progress;
    progress.copying = [&](std::size_t row) { seen.push_back("copying " + std::to_string(row)); };
    progress.copied = [&](std::size_t row) { seen.push_back("copied " + std::to_string(row)); };
    progress.bytes = [&](std::uint64_t done, std::uint64_t total) {
      EXPECT_LE(done - last, 2000u) << "more than one chunk in a step";
      EXPECT_LE(done, total);
      EXPECT_EQ(total, 20000u);
      last = done;
    };
    progress.placing = [&] { seen.push_back("placing"); };
    Installer run(m.files, kRoute, progress);
    ASSERT_TRUE(run.Begin());
    while (run.Step()) {
    }
    EXPECT_EQ(last, 20000u);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(run.Outcome().outcome, Outcome::Installed);
    EXPECT_EQ(install::ExitCode(run.Outcome()), 0);
    ASSERT_EQ(run.Outcome().files.size(), 4u);
    EXPECT_EQ(run.Outcome().files[3].bytes, 5000u);
  }
}

// Cancelled before the first copy it is exit 2, during the copy 5; the route is as it was.
TEST(Steps, CancelLeavesTheRouteAsItWas) {
  for (int stepsFirst : {0, 5}) {
    SCOPED_TRACE(stepsFirst);
    Machine m;
    m.files.chunkSize = 2000;
    m.files.AddFile(m.Dest(0), "old");
    const auto before = m.files.FilesUnder("C:\\");
    Installer run(m.files, kRoute);
    ASSERT_TRUE(run.Begin());
    for (int i = 0; i < stepsFirst; ++i) ASSERT_TRUE(run.Step());
    run.Cancel();
    EXPECT_FALSE(run.Step());
    EXPECT_EQ(run.Outcome().outcome, Outcome::Cancelled);
    EXPECT_EQ(install::ExitCode(run.Outcome()), stepsFirst ? 5 : 2);
    EXPECT_EQ(m.files.FilesUnder("C:\\"), before) << "no temporary left";
    EXPECT_EQ(m.files.Contents(m.Dest(0)), "old");
  }
}

struct Lines : install::Log {
  std::vector<std::string> lines;
  void Line(const std::string& text) override { lines.push_back(text); }
  bool Has(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// The pack's SHA256SUMS, when it carries one, stops a damaged file before anything is in place.
TEST(Sums, ADamagedOrMalformedPackIsRefusedAndTheRouteUntouched) {
  const std::string sums = "C:\\Setup\\Archivos\\SHA256SUMS";
  auto listing = [](const std::string& sd) {
    std::string out;
    for (const auto& row : kPackFiles) {
      std::string relative = std::string(row.source).substr(9);
      std::string digest = files::ToHex(*files::Sha256::Of(std::string(5000, 'n')).value);
      out += (relative == "Shapes\\Sorvane6y.sd" && !sd.empty() ? sd : digest) + " *" + relative + "\n";
    }
    return out;
  };
  struct Case {
    const char* what;
    std::optional<std::string> text;  // nullopt: no SHA256SUMS at all
    Outcome outcome;
    std::vector<Code> codes;
    std::string logged;
    std::string unlisted = {};  // an incomplete list: the first pack file it lacks
  };
  const std::string oneLine = listing("").substr(0, listing("").find('\n') + 1);
  // As written from the folder that ships: every path one level too deep.
  std::string fromDist;
  for (std::size_t at = 0, end; (end = listing("").find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = listing("").substr(at, end - at);
    fromDist += line.substr(0, 66) + "Archivos/" + line.substr(66) + "\n";
  }
  const std::string wrong(64, 'a');
  // The list with blank lines after it, up to `size` bytes.
  auto padded = [&](std::size_t size) { return listing("") + std::string(size - listing("").size(), '\n'); };
  const Case cases[] = {
      {"none", std::nullopt, Outcome::Installed, {}, "carries no SHA256SUMS"},
      {"all good", listing(""), Outcome::Installed, {}, "checked as it is copied"},
      {"one damaged", listing(wrong), Outcome::Refused, {Code::PackDamaged}, "is damaged"},
      {"a line leaving Archivos", listing("") + wrong + "  ..\\x\n", Outcome::Refused,
       {Code::PackSumsMalformed}, "check failed: pack-sums-malformed"},
      // Lists that check fewer files than they seem to: each is refused, naming the first file left out.
      {"empty", "", Outcome::Refused, {Code::PackSumsMalformed}, "check failed: pack-sums-malformed",
       "Shapes\\Sorvane6y.s"},
      {"one file only", oneLine, Outcome::Refused, {Code::PackSumsMalformed},
       "check failed: pack-sums-malformed", "Shapes\\Sorvane6y.sd"},
      {"written from the dist folder", fromDist, Outcome::Refused, {Code::PackSumsMalformed},
       "check failed: pack-sums-malformed", "Shapes\\Sorvane6y.s"},
      {"at its limit", padded(install::kSumsLimit), Outcome::Installed, {}, "checked as it is copied"},
      {"one byte past its limit", padded(install::kSumsLimit + 1), Outcome::Refused, {Code::TooLarge},
       "check failed: too-large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    if (c.text) m.files.AddFile(sums, *c.text);
    const auto before = m.files.FilesUnder(kRoute);
    Lines log;
    install::InstallResult r = Installer(m.files, kRoute, {}, &log).Run();
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(Codes(r), c.codes);
    EXPECT_TRUE(log.Has(c.logged)) << c.logged;
    // "Checked" only where every file is.
    EXPECT_EQ(log.Has("checked as it is copied"),
              c.text && c.codes != std::vector<Code>{Code::PackSumsMalformed} && c.codes != std::vector<Code>{Code::TooLarge});
    if (!c.unlisted.empty()) {
      ASSERT_EQ(r.problems.size(), 1u);
      EXPECT_EQ(r.problems[0].detail, c.unlisted);
      EXPECT_EQ(install::Describe(r.problems[0], flow::Language::English),
                "\"" + sums + "\" gives no SHA-256 for \"" + c.unlisted +
                    "\": the pack cannot be checked whole. Download or copy the pack again.");
    }
    if (c.outcome == Outcome::Refused) {
      EXPECT_EQ(install::ExitCode(r), 7);
      EXPECT_EQ(m.files.FilesUnder(kRoute), before) << "nothing put in place, no temporary left";
    }
  }
  Machine m;
  m.files.AddFile(sums, listing(wrong));
  install::InstallResult r = Installer(m.files, kRoute).Run();
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(install::Describe(r.problems[0], flow::Language::English),
            "The pack file \"C:\\Setup\\Archivos\\Shapes\\Sorvane6y.sd\" is damaged: its content is not "
            "the pack's. Download or copy the pack again.");
  // Past its limit the list is not read, and the run says so in its language.
  m.files.AddFile(sums, std::string(64 << 20, 'x'));
  r = Installer(m.files, kRoute).Run();
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].path, sums);
  EXPECT_EQ(install::Describe(r.problems[0], flow::Language::English),
            "\"" + sums + "\" is larger than 1.0 MB, more than such a file can be: it is not read. Download or copy the pack again.");
  EXPECT_EQ(install::Describe(r.problems[0], flow::Language::Spanish),
            "\"" + sums + "\" ocupa más de 1,0 MB, más de lo que puede ocupar un archivo así: no se lee. Vuelva a descargar o a "
            "copiar el paquete.");
}

// A program built for a pack installs that pack alone: its built-in digests check every file, and a
// SHA256SUMS beside must agree with them. A file changed together with its line in the list is refused.
TEST(Sums, BuiltInDigestsAreThePacksAndASumsFileBesideMustAgree) {
  const std::string sums = "C:\\Setup\\Archivos\\SHA256SUMS";
  const std::string pack(5000, 'n'), other = "another pack's file";
  auto hex = [](const std::string& bytes) { return files::ToHex(*files::Sha256::Of(bytes).value); };
  auto listing = [&](const std::string& night) {
    std::string out;
    for (const auto& row : kPackFiles) {
      const std::string relative = std::string(row.source).substr(9);
      out += hex(relative == "Textures\\Night\\Sorvane6y.ace" ? night : pack) + "  " + relative + "\n";
    }
    return out;
  };
  install::PackDigests builtIn;
  builtIn.fill(*files::Sha256::Of(pack).value);
  const std::string night = "C:\\Setup\\" + std::string(kPackFiles[3].source);
  struct Case {
    const char* what;
    std::optional<std::string> text;  // the SHA256SUMS beside, nullopt: none
    bool changedFile;                 // the night texture is another pack's
    std::vector<Code> codes;
    std::string path;                 // the problem's
    std::string detail;
    std::string logged;
  };
  const Case cases[] = {
      {"no list beside", std::nullopt, false, {}, "", "", "against the SHA-256 built into Setup.exe"},
      {"a list that agrees", listing(pack), false, {}, "", "", "agrees with the SHA-256 built into Setup.exe"},
      {"a file changed, no list", std::nullopt, true, {Code::PackDamaged}, night, "", "is damaged"},
      {"a file changed, its list agreeing", listing(pack), true, {Code::PackDamaged}, night, "", "is damaged"},
      {"a file changed with its list", listing(other), true, {Code::PackDamaged}, sums,
       "Textures\\Night\\Sorvane6y.ace", "check failed: pack-damaged"},
      {"a list of another pack", listing(other), false, {Code::PackDamaged}, sums,
       "Textures\\Night\\Sorvane6y.ace", "check failed: pack-damaged"},
      {"an incomplete list", listing(pack).substr(0, listing(pack).find('\n') + 1), false, {Code::PackSumsMalformed}, sums,
       "Shapes\\Sorvane6y.sd", "check failed: pack-sums-malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    if (c.text) m.files.AddFile(sums, *c.text);
    if (c.changedFile) m.files.AddFile(night, other);
    const auto before = m.files.FilesUnder(kRoute);
    install::System system(m.files);
    system.digests = &builtIn;
    Lines log;
    install::InstallResult r = Installer(system, kRoute, {}, &log).Run();
    EXPECT_EQ(Codes(r), c.codes);
    EXPECT_TRUE(log.Has(c.logged)) << c.logged;
    if (c.codes.empty()) {
      EXPECT_EQ(r.outcome, Outcome::Installed);
      for (int row = 0; row < 4; ++row) EXPECT_EQ(m.files.Contents(m.Dest(row)), pack);
      continue;
    }
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].path, c.path);
    EXPECT_EQ(r.problems[0].detail, c.detail);
    EXPECT_EQ(install::ExitCode(r), 7);
    EXPECT_EQ(m.files.FilesUnder(kRoute), before) << "nothing put in place, no temporary left";
  }
  // The list that disagrees is named with the file it gives another digest.
  Machine m;
  m.files.AddFile(sums, listing(other));
  install::System system(m.files);
  system.digests = &builtIn;
  install::InstallResult r = Installer(system, kRoute).Run();
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(install::Describe(r.problems[0], flow::Language::English),
            "\"" + sums + "\" gives \"Textures\\Night\\Sorvane6y.ace\" another SHA-256 than the pack this "
            "Setup was built for. Download or copy the pack again with its Setup.");
}

// A placed file whose bytes on disk are not its source's is caught by the read-back, whether it is
// compared with the source through the copy's open handle or, from a removable, optical or network
// drive, hashed; the files placed before it get their old content back.
TEST(ReadBack, APlacedFileThatDiffersGivesTheRouteBack) {
  struct Case {
    const char* what;
    files::DriveKind source;  // the pack's drive
    bool compared;            // read back against the source, not hashed
  };
  const Case cases[] = {
      {"a fixed drive: compared with the source", files::DriveKind::Fixed, true},
      {"a CD-ROM: hashed", files::DriveKind::CdRom, false},
      {"a removable drive: hashed", files::DriveKind::Removable, false},
      {"a network drive: hashed", files::DriveKind::Network, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.files.AddDrive('E', true, "PACK", c.source);
    m.files.SetAppFolder("E:\\Setup");
    for (const auto& row : kPackFiles) m.files.AddFile("E:\\Setup\\" + std::string(row.source), std::string(5000, 'n'));
    for (int row = 0; row < 4; ++row) m.files.AddFile(m.Dest(row), "old " + std::to_string(row));
    const auto before = m.files.FilesUnder(kRoute);
    // The bytes that reach the disk for row 2 are not the ones copied.
    bool spoilt = false;
    m.files.beforePlace = [&](const std::string& destination) {
      if (destination != m.Dest(2) || std::exchange(spoilt, true)) return;
      m.files.AddFile(install::TemporaryPath(destination), std::string(4999, 'n') + "x");
    };
    install::InstallResult r = Installer(m.files, kRoute).Run();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    ASSERT_EQ(Codes(r), std::vector<Code>{Code::ReadBackDiffers});
    EXPECT_EQ(r.problems[0].path, m.Dest(2));
    EXPECT_TRUE(r.leftChanged.empty());
    EXPECT_EQ(m.files.FilesUnder(kRoute), before);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(m.files.Contents(m.Dest(row)), "old " + std::to_string(row)) << row;
    EXPECT_EQ(std::count(m.files.ops.begin(), m.files.ops.end(), "compare " + m.Dest(2)), c.compared ? 1 : 0);
    EXPECT_FALSE(m.files.Contents("C:\\ProgramData\\Pack Maruvel Sorvane 6\\routes\\" +
                                  install::LocateEntry(m.files, kRoute).value->id + "\\record"))
        << "no record for an install that was given back";
  }
}

// A destination that holds the pack's content already is left as it is: never copied, not in the
// journal, and kept as that content without a second copy in the store, so that uninstall leaves
// it. Without SHA256SUMS the pack file is hashed to tell; a file of the pack's size with other
// bytes is copied over and kept.
TEST(InPlace, AFileHoldingThePacksContentIsLeftAsItIs) {
  const std::string pack(5000, 'n');
  const std::string sums = "C:\\Setup\\Archivos\\SHA256SUMS";
  struct Case {
    const char* what;
    bool listed;  // the pack carries SHA256SUMS
    std::array<std::string, 4> there;  // each destination's bytes before; empty: none
    std::array<bool, 4> placed;  // the pack's file put in place over it
  };
  const std::string sameSize(5000, 'o');
  const Case cases[] = {
      {"with SHA256SUMS", true, {pack, "", pack, "the user's"}, {false, true, false, true}},
      {"without it", false, {pack, "", pack, "the user's"}, {false, true, false, true}},
      {"the pack's size, other bytes", true, {sameSize, pack, "", ""}, {true, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    if (c.listed) {
      std::string text;
      for (const auto& row : kPackFiles)
        text += files::ToHex(*files::Sha256::Of(pack).value) + " *" + std::string(row.source).substr(9) + "\n";
      m.files.AddFile(sums, text);
    }
    for (int row = 0; row < 4; ++row)
      if (!c.there[row].empty()) m.files.AddFile(m.Dest(row), c.there[row]);
    Lines log;
    install::InstallResult r = Installer(m.files, kRoute, {}, &log).Run();
    ASSERT_EQ(r.outcome, Outcome::Installed);
    const std::string id = install::LocateEntry(m.files, kRoute).value->id;
    const std::string entry = "C:\\ProgramData\\Pack Maruvel Sorvane 6\\routes\\" + id;
    install::Checked<install::Record> record = install::ReadRecord(*m.files.Contents(entry + "\\record"), "");
    ASSERT_TRUE(record);
    for (int row = 0; row < 4; ++row) {
      SCOPED_TRACE(row);
      const std::string temporary = install::TemporaryPath(m.Dest(row));
      const bool placed = std::count(m.files.ops.begin(), m.files.ops.end(), "place " + temporary + " -> " + m.Dest(row));
      EXPECT_EQ(placed, c.placed[row]);
      EXPECT_FALSE(m.files.Contents(temporary)) << "a copy made beside the look goes";
      EXPECT_EQ(m.files.Contents(m.Dest(row)), pack);
      EXPECT_EQ(log.Has("already in place \"" + m.Dest(row) + "\""), !c.placed[row]);
      const std::optional<install::RowFiles>& rf = record->rows[row];
      ASSERT_TRUE(rf);
      if (c.there[row].empty()) {
        EXPECT_FALSE(rf->kept);
      } else {
        ASSERT_TRUE(rf->kept);
        EXPECT_EQ(rf->kept->sha256, *files::Sha256::Of(c.there[row]).value);
        // Stored unless it is the pack's own content.
        EXPECT_EQ(m.files.Contents(entry + "\\" + files::ToHex(rf->kept->sha256)).has_value(), c.there[row] != pack);
      }
    }
    install::UndoResult undone = install::Uninstall(m.files, kRoute, nullptr, nullptr);
    ASSERT_EQ(undone.outcome, install::UndoOutcome::Uninstalled);
    for (int row = 0; row < 4; ++row) {
      if (c.there[row].empty()) EXPECT_FALSE(m.files.Contents(m.Dest(row))) << row;
      else EXPECT_EQ(m.files.Contents(m.Dest(row)), c.there[row]) << row;
    }
  }
  // Installed again over its own files: no row is copied, none is in the journal.
  Machine m;
  ASSERT_EQ(Installer(m.files, kRoute).Run().outcome, Outcome::Installed);
  m.files.ops.clear();
  std::vector<std::string> written;
  Lines log;
  ASSERT_EQ(Installer(m.files, kRoute, {}, &log).Run().outcome, Outcome::Installed);
  for (const std::string& op : m.files.ops) {
    EXPECT_EQ(op.find("copy C:\\Setup\\Archivos"), std::string::npos) << op;
    EXPECT_EQ(op.rfind("place ", 0) == 0 && op.find(kRoute) != std::string::npos, false) << op;
  }
  for (int row = 0; row < 4; ++row) EXPECT_TRUE(log.Has("already in place \"" + m.Dest(row) + "\"")) << row;
}

TEST(Messages, SizesReadAsPeopleReadThem) {
  struct Case {
    std::uint64_t bytes;
    const char* english;
    const char* spanish;
  };
  const Case cases[] = {{0, "0 bytes", "0 bytes"},        {1023, "1023 bytes", "1023 bytes"},
                        {1024, "1.0 KB", "1,0 KB"},       {1536, "1.5 KB", "1,5 KB"},
                        {1048575, "1024.0 KB", "1024,0 KB"}, {1048576, "1.0 MB", "1,0 MB"},
                        {5ull << 30, "5.0 GB", "5,0 GB"},   {1130, "1.1 KB", "1,1 KB"}};
  for (const Case& c : cases) {
    EXPECT_EQ(install::SizeText(c.bytes, flow::Language::English), c.english) << c.bytes;
    EXPECT_EQ(install::SizeText(c.bytes, flow::Language::Spanish), c.spanish) << c.bytes;
  }
}

}  // namespace
