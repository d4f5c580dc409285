// The destination screen's Install: the pack copy, all or nothing, in memory. Every test runs
// with the rows' workers' steps interleaved in each order the in-memory machine offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "install/Pack.h"

namespace {

using namespace testing_support;
using files::codes::kAccessDenied;
using files::codes::kDiskFull;
using files::codes::kSharingViolation;
using headless::MemoryFiles;
using install::kPackFiles;
using install::TemporaryPath;

const std::string kApp = "C:\\Setup\\";
const std::string kRoute = "C:\\Route";

std::string Source(int row) { return kApp + kPackFiles[row].source; }
std::string NewData(int row) { return std::string("new ") + kPackFiles[row].source; }
std::string OldData(int row) { return std::string("old ") + kPackFiles[row].destination; }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

using Order = MemoryFiles::WorkerOrder;

// The wizard on the destination screen, with the pack beside it and a route to install into.
struct Pack : Harness {
  explicit Pack(Order order) {
    files.workerOrder = order;
    for (int row = 0; row < 4; ++row) files.AddFile(Source(row), NewData(row));
  }
  void MakeRoute(const std::string& route, bool night = true) {
    files.AddFolder(route + "\\Shapes");
    files.AddFolder(route + (night ? "\\Textures\\Night" : "\\Textures"));
  }
  void PutOldFiles(const std::string& route) {
    for (int row = 0; row < 4; ++row) files.AddFile(route + kPackFiles[row].destination, OldData(row));
  }
  // Opens the destination screen, types the route and lets the poll tick run.
  void Open(const std::string& route, bool english = false) {
    ToDestination(english);
    Type(w.FrmInstalador.Txtruta, route);
    Advance(100);
    files.ops.clear();
    backend.repaints.clear();
    app.ClearLog();
  }
  void PressInstall() { Click(w.FrmInstalador.CmdInstalar); }

  // What the install did in the route: the record store's own files and the
  // uninstaller's copy have tests of their own.
  std::vector<std::string> RouteOps() const {
    std::vector<std::string> out;
    for (const std::string& op : files.ops)
      if (op.find("\\Pack Maruvel Sorvane 6") == std::string::npos && op.find(" self ") == std::string::npos &&
          op.rfind("register ", 0) != 0)
        out.push_back(op);
    return out;
  }
  std::vector<std::string> Ops(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& op : RouteOps())
      if (op.rfind(kind + " ", 0) == 0) out.push_back(op);
    return out;
  }
  std::string OnlyMessage() const {
    EXPECT_EQ(backend.messages.size(), 1u);
    return backend.messages.empty() ? "" : backend.messages.back().text;
  }
  // After any failure: the screen is still there, with the route, ready for another try.
  void ExpectStillOnDestination(const std::string& route) const {
    EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmInstalador"}));
    EXPECT_EQ(peek(w.FrmInstalador.Txtruta).text, route);
    EXPECT_TRUE(peek(w.FrmInstalador.CmdInstalar).enabled);
  }
};

// The tests of each suite run once for each order of the rows' steps.
class Ordered : public testing::TestWithParam<Order> {};

std::string OrderName(const testing::TestParamInfo<Order>& info) {
  switch (info.param) {
    case Order::InOrder: return "InOrder";
    case Order::Reverse: return "Reverse";
    case Order::RoundRobin: return "RoundRobin";
  }
  return "?";
}

#define EACH_ORDER(Suite)                                                                              \
  INSTANTIATE_TEST_SUITE_P(Orders, Suite,                                                             \
                           testing::Values(Order::InOrder, Order::Reverse, Order::RoundRobin), OrderName)

// The order in which tasks of one step each run: each in turn, but last to first in reverse.
std::vector<int> RowsInStepOrder(Order order) {
  return order == Order::Reverse ? std::vector<int>{3, 2, 1, 0} : std::vector<int>{0, 1, 2, 3};
}

class Install : public Ordered, public Pack {
 public:
  Install() : Pack(GetParam()) {}
};
EACH_ORDER(Install);

class InstallPaths : public Ordered {};
EACH_ORDER(InstallPaths);
class InstallChecks : public Ordered {};
EACH_ORDER(InstallChecks);
class InstallRoom : public Ordered {};
EACH_ORDER(InstallRoom);
class InstallCopyFailure : public Ordered {};
EACH_ORDER(InstallCopyFailure);
class InstallMessages : public Ordered {};
EACH_ORDER(InstallMessages);

std::string Dest(const std::string& route, int row) { return route + kPackFiles[row].destination; }

TEST_P(Install, CopiesEveryRowToATemporaryThenPutsAllInPlaceInOrder) {
  MakeRoute(kRoute);
  Open(kRoute);
  PressInstall();

  // The copies are opened in row order, then run on the rows' workers; the files go in place one
  // at a time, in row order; then each is read back against its source and flushed, all at once.
  std::vector<std::string> expected;
  for (int row = 0; row < 4; ++row)
    expected.push_back("copy " + Source(row) + " -> " + TemporaryPath(Dest(kRoute, row)));
  for (int row = 0; row < 4; ++row)
    expected.push_back("place " + TemporaryPath(Dest(kRoute, row)) + " -> " + Dest(kRoute, row));
  for (int row : RowsInStepOrder(GetParam())) {
    expected.push_back("compare " + Dest(kRoute, row));
    expected.push_back("flush " + Dest(kRoute, row));  // its new name on disk before the commit
  }
  EXPECT_EQ(RouteOps(), expected);
  EXPECT_EQ(TemporaryPath(Dest(kRoute, 0)), "C:\\Route\\Shapes\\~Sorvane6y.s.setup-tmp");

  // Each row repaints both labels at once, showing the file just copied.
  EXPECT_EQ(backend.repaints, (Screens{
      "FrmInstalador.lblorigen=Sorvane6y.s",
      "FrmInstalador.lbldest=C:\\Route\\Shapes\\Sorvane6y.s",
      "FrmInstalador.lblorigen=Sorvane6y.sd",
      "FrmInstalador.lbldest=C:\\Route\\Shapes\\Sorvane6y.sd",
      "FrmInstalador.lblorigen=Sorvane6y.ace",
      "FrmInstalador.lbldest=C:\\Route\\Textures\\Sorvane6y.ace",
      "FrmInstalador.lblorigen=Sorvane6y.ace",
      "FrmInstalador.lbldest=C:\\Route\\Textures\\Night\\Sorvane6y.ace",
  }));

  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(files.Contents(Dest(kRoute, row)), NewData(row)) << row;
    EXPECT_FALSE(files.IsHidden(Dest(kRoute, row))) << row;
  }
  EXPECT_EQ(files.FilesUnder(kRoute).size(), 4u) << "no temporary left";
  EXPECT_TRUE(backend.messages.empty());
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmFin"}));
}

TEST_P(Install, ReinstallReplacesTheOldFiles) {
  MakeRoute(kRoute);
  PutOldFiles(kRoute);
  Open(kRoute);
  PressInstall();
  for (int row = 0; row < 4; ++row) EXPECT_EQ(files.Contents(Dest(kRoute, row)), NewData(row)) << row;
  EXPECT_EQ(files.FilesUnder(kRoute).size(), 4u);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmFin"}));
}

// The route is used exactly as typed: nothing trimmed, no separator added or merged.
TEST_P(InstallPaths, RoutePathIsConcatenatedAsTyped) {
  struct Case {
    const char* route;
    const char* folder;  // where the route's folders are made
  };
  const Case cases[] = {
      {"C:\\Route\\", "C:\\Route"},
      {"C:\\Mi ruta ", "C:\\Mi ruta "},
      {"C:\\Rutas & más\\Ñandú", "C:\\Rutas & más\\Ñandú"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    Pack p(GetParam());
    p.MakeRoute(c.folder);
    p.Open(c.route);
    p.PressInstall();
    const std::string route = c.route;
    ASSERT_EQ(p.Ops("copy").size(), 4u);
    const std::vector<std::string> copies = p.Ops("copy");
    EXPECT_NE(std::find(copies.begin(), copies.end(), "copy " + Source(0) + " -> " + route + "\\Shapes\\~Sorvane6y.s.setup-tmp"),
              copies.end());
    EXPECT_EQ(p.Ops("place")[3], "place " + route + "\\Textures\\Night\\~Sorvane6y.ace.setup-tmp -> " +
                                     route + "\\Textures\\Night\\Sorvane6y.ace");
    EXPECT_EQ(p.backend.repaints.back(),
              "FrmInstalador.lbldest=" + route + "\\Textures\\Night\\Sorvane6y.ace");
    EXPECT_EQ(p.files.Contents(std::string(c.folder) + "\\Shapes\\Sorvane6y.sd"), NewData(1));
  }
}

// Shown first, then the destination screen goes: the run never has no screen in between.
TEST(InstallFinish, FinishScreenIsShownBeforeTheDestinationScreenIsUnloaded) {
  struct Lifetimes : headless::HeadlessBackend {
    std::vector<std::string> seen;
    void FormChanged(tk::Form& f, tk::Prop p) override {
      if (p == tk::Prop::Visible) seen.push_back(f.Name() + (f.IsVisible() ? " shown" : " hidden"));
      HeadlessBackend::FormChanged(f, p);
    }
    void DestroyForm(tk::Form& f) override { seen.push_back(f.Name() + " unloaded"); }
  } backend;
  MemoryFiles files;
  tk::Application app{backend, files};
  wiz::Wizard w{app, files};
  headless::User user{app};
  backend.Attach(app);
  for (int row = 0; row < 4; ++row) files.AddFile(Source(row), NewData(row));
  files.AddFile(files.SelfPath(), "MZ the setup program");
  files.AddFolder(kRoute + "\\Shapes");
  files.AddFolder(kRoute + "\\Textures\\Night");

  app.Start([&] { w.FrmInstalador.Show(); });
  ASSERT_TRUE(user.Type(w.FrmInstalador.Txtruta, kRoute));
  backend.Advance(100);
  backend.seen.clear();
  ASSERT_TRUE(user.Click(w.FrmInstalador.CmdInstalar));
  EXPECT_EQ(backend.seen, (Screens{"FrmFin shown", "FrmInstalador unloaded"}));
  EXPECT_TRUE(w.FrmFin.IsVisible());
}

TEST_P(Install, EmptyRoutePathDoesNothing) {
  MakeRoute(kRoute);
  ToDestination(false);  // Install is enabled until the first tick
  files.ops.clear();
  app.ClearLog();
  PressInstall();
  EXPECT_EQ(app.Log(), (Screens{"FrmInstalador.CmdInstalar.Click"}));
  EXPECT_TRUE(files.ops.empty());
  EXPECT_TRUE(backend.messages.empty());
  EXPECT_TRUE(backend.repaints.empty());
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmInstalador"}));
}

// Whatever is wrong is found before the first copy, and told at once, every problem on its line.
TEST_P(InstallChecks, ProblemsFoundBeforeCopyingAreListedInOneMessage) {
  struct Case {
    const char* what;
    std::string route;
    std::function<void(Pack&)> setup;
    std::vector<std::string> lines;  // the problems, in this order, and no other
  };
  const std::string sd = Source(1), night = Source(3);
  std::uint64_t need = 0;
  for (int row = 0; row < 4; ++row) need += NewData(row).size();
  const std::string withoutTwo = std::to_string(need - NewData(1).size() - NewData(3).size());
  auto smallDisk = [](Pack& p, std::uint64_t bytes) {
    p.files.AddDrive('D');
    p.files.SetCapacity('D', bytes);
  };
  const Case cases[] = {
      {"missing source", kRoute, [&](Pack& p) { p.MakeRoute(kRoute); EXPECT_FALSE(p.files.Remove(sd)); },
       {"Falta el archivo del paquete \"" + sd + "\"."}},
      {"missing Night folder", kRoute, [](Pack& p) { p.MakeRoute(kRoute, /*night=*/false); },
       {"No existe la carpeta \"C:\\Route\\Textures\\Night\"."}},
      {"route that does not exist", kRoute, [](Pack&) {},
       {"No existe la carpeta \"C:\\Route\\Shapes\".", "No existe la carpeta \"C:\\Route\\Textures\".",
        "No existe la carpeta \"C:\\Route\\Textures\\Night\"."}},
      {"no room: one byte short", "D:\\Route",
       [&](Pack& p) { smallDisk(p, need - 1); p.MakeRoute("D:\\Route"); },
       {"No hay espacio suficiente en el disco de \"D:\\Route\": se necesitan " + std::to_string(need) +
        " bytes y hay " + std::to_string(need - 1) + " bytes libres."}},
      {"everything at once", "D:\\Route",
       [&](Pack& p) {
         smallDisk(p, 10);
         p.MakeRoute("D:\\Route", /*night=*/false);
         EXPECT_FALSE(p.files.Remove(sd));
         EXPECT_FALSE(p.files.Remove(night));
       },
       {"Falta el archivo del paquete \"" + sd + "\".", "Falta el archivo del paquete \"" + night + "\".",
        "No existe la carpeta \"D:\\Route\\Textures\\Night\".",
        "No hay espacio suficiente en el disco de \"D:\\Route\": se necesitan " + withoutTwo +
            " bytes y hay 10 bytes libres."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pack p(GetParam());
    c.setup(p);
    p.Open(c.route);
    const auto before = p.files.FilesUnder("C:\\");
    p.PressInstall();
    std::string expected = "No se puede instalar el paquete:\n";
    for (const std::string& line : c.lines) expected += "\n" + line;
    expected += "\n\nNo se ha copiado ningún archivo.";
    EXPECT_EQ(p.OnlyMessage(), expected);
    EXPECT_TRUE(p.Ops("copy").empty());
    EXPECT_TRUE(p.Ops("place").empty());
    EXPECT_EQ(p.files.FilesUnder("C:\\"), before);
    p.ExpectStillOnDestination(c.route);
  }
}

// The room the pack needs on the route's disk, to the byte. A leftover of an
// earlier run is removed before the check and does not count against it.
TEST_P(InstallRoom, ThePackInstallsWhereItsBytesFitAndNowhereSmaller) {
  std::uint64_t need = 0;
  for (int row = 0; row < 4; ++row) need += NewData(row).size();
  struct Case {
    const char* what;
    std::uint64_t capacity;
    std::size_t leftover;  // bytes of a temporary left in the route, none when 0
    bool installs;
  };
  const Case cases[] = {
      {"exactly enough", need, 0, true},
      {"exactly enough, with a leftover", need, 10, true},
      {"one byte short, with a leftover", need - 1, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pack p(GetParam());
    p.files.AddDrive('D');
    p.files.SetCapacity('D', c.capacity);
    p.MakeRoute("D:\\Route");
    if (c.leftover) p.files.AddFile(TemporaryPath(Dest("D:\\Route", 1)), std::string(c.leftover, 'x'));
    p.Open("D:\\Route");
    p.PressInstall();
    EXPECT_EQ(p.backend.messages.empty(), c.installs);
    EXPECT_EQ(p.Loaded(), c.installs ? (Screens{"Frmidioma (hidden)", "FrmFin"})
                                     : (Screens{"Frmidioma (hidden)", "FrmInstalador"}));
  }
}

// A copy that fails on any row leaves the route exactly as it was, old files included.
TEST_P(InstallCopyFailure, RemovesEveryTemporaryAndKeepsTheOldFiles) {
  struct Case {
    const char* what;
    int row;
    bool atSource;  // the fault is on the source (file in use), else on the temporary
    std::uint32_t code;
    std::string advice;
  };
  const Case cases[] = {
      {"source in use", 2, true, kSharingViolation,
       "está abierto en otro programa. Ciérrelo y vuelva a intentarlo."},
      {"disk fills on the last row", 3, false, kDiskFull, "Libere espacio y vuelva a intentarlo."},
      {"protected folder", 0, false, kAccessDenied,
       "Ejecute el programa de instalación como administrador o elija otra ruta."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pack p(GetParam());
    p.MakeRoute(kRoute);
    p.PutOldFiles(kRoute);
    const std::string dest = Dest(kRoute, c.row), temporary = TemporaryPath(dest);
    p.files.Fail(c.atSource ? Source(c.row) : temporary, MemoryFiles::MakeError(c.code, "CopyFileExW"));
    p.Open(kRoute);
    p.PressInstall();

    // Every row before the failing one is copied whole (and its temporary removed); one after it
    // may have started, in an order where it ran first, and its copy was dropped or removed.
    const std::vector<std::string> copies = p.Ops("copy");
    for (int row = 0; row <= c.row; ++row)
      EXPECT_NE(std::find(copies.begin(), copies.end(), "copy " + Source(row) + " -> " + TemporaryPath(Dest(kRoute, row))),
                copies.end()) << row;
    if (GetParam() == Order::InOrder) {
      EXPECT_EQ(copies.size(), static_cast<std::size_t>(c.row + 1));
    }
    const std::vector<std::string> removes = p.Ops("remove");
    for (int row = 0; row < c.row; ++row)
      EXPECT_NE(std::find(removes.begin(), removes.end(), "remove " + TemporaryPath(Dest(kRoute, row))), removes.end())
          << row;
    EXPECT_TRUE(p.Ops("place").empty());
    EXPECT_EQ(p.files.FilesUnder(kRoute).size(), 4u) << "no temporary left";
    for (int row = 0; row < 4; ++row) EXPECT_EQ(p.files.Contents(Dest(kRoute, row)), OldData(row)) << row;

    // Labels updated for the rows copied before the failure only.
    EXPECT_EQ(p.backend.repaints.size(), static_cast<std::size_t>(2 * c.row));
    EXPECT_EQ(peek(p.w.FrmInstalador.lbldest).caption, "");

    std::string text = p.OnlyMessage();
    EXPECT_TRUE(Contains(text, "No se puede copiar el archivo \"" + Source(c.row) + "\" a \"" + dest + "\".")) << text;
    EXPECT_TRUE(Contains(text, MemoryFiles::MakeError(c.code).reason)) << text;
    EXPECT_TRUE(Contains(text, c.advice)) << text;
    EXPECT_FALSE(Contains(text, "solo lectura")) << "a new temporary file cannot be read-only";
    EXPECT_TRUE(Contains(text, "No se ha instalado ningún archivo: la ruta queda como estaba.")) << text;
    p.ExpectStillOnDestination(kRoute);
  }
}

// A file made read-only by another program after the checks: the files already
// placed get their old content back, and the route is exactly as it was.
TEST_P(Install, PutInPlaceFailingMidwayGivesTheRouteBackAsItWas) {
  MakeRoute(kRoute);
  PutOldFiles(kRoute);
  files.beforePlace = [&](const std::string& destination) {
    if (destination == Dest(kRoute, 2)) files.SetReadOnly(destination);
  };
  Open(kRoute, /*english=*/true);
  PressInstall();

  EXPECT_EQ(files.FilesUnder(kRoute).size(), 4u) << "no temporary left";
  EXPECT_EQ(files.Contents(Dest(kRoute, 0)), OldData(0));
  EXPECT_EQ(files.Contents(Dest(kRoute, 1)), OldData(1));
  EXPECT_EQ(files.Contents(Dest(kRoute, 2)), OldData(2));
  EXPECT_EQ(files.Contents(Dest(kRoute, 3)), OldData(3));

  std::string text = OnlyMessage();
  EXPECT_TRUE(Contains(text, "The file \"" + Source(2) + "\" was copied but cannot be put in place as \"" +
                                 Dest(kRoute, 2) + "\".\n\nAccess is denied.\n\nThe file \"" + Dest(kRoute, 2) +
                                 "\" is read-only. Clear that attribute and try again.")) << text;
  EXPECT_TRUE(Contains(text, "\n\nNo file has been installed: the route is as it was.")) << text;
  ExpectStillOnDestination(kRoute);
}

// The messages speak the language the screen was opened in; no code at all is Spanish.
TEST_P(InstallMessages, InTheScreensLanguage) {
  struct Case {
    const char* what;
    std::function<void(Pack&)> open;
    const char* checkHead;
    const char* copyHead;
  };
  const Case cases[] = {
      {"English", [](Pack& p) { p.Open(kRoute, true); }, "The pack cannot be installed:\n",
       "The file \""},
      {"Spanish", [](Pack& p) { p.Open(kRoute, false); }, "No se puede instalar el paquete:\n",
       "No se puede copiar el archivo \""},
      {"no code",
       [](Pack& p) {
         p.app.Start([&p] { p.w.FrmInstalador.Show(); });
         p.Type(p.w.FrmInstalador.Txtruta, kRoute);
         p.Advance(100);
       },
       "No se puede instalar el paquete:\n", "No se puede copiar el archivo \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pack p(GetParam());
    p.MakeRoute(kRoute, /*night=*/false);
    c.open(p);
    p.PressInstall();  // fails the checks
    p.files.AddFolder(kRoute + "\\Textures\\Night");
    p.files.Fail(Source(1), MemoryFiles::MakeError(kSharingViolation));
    p.PressInstall();  // fails the copy
    ASSERT_EQ(p.backend.messages.size(), 2u);
    for (const auto& m : p.backend.messages) {
      EXPECT_EQ(m.owner, "FrmInstalador");
      EXPECT_EQ(m.title, "Quillmere Beta 0.1 - Maruvel Sorvane 6");
      EXPECT_EQ(m.icon, tk::MessageIcon::Error);
    }
    EXPECT_EQ(p.backend.messages[0].text.rfind(c.checkHead, 0), 0u) << p.backend.messages[0].text;
    EXPECT_EQ(p.backend.messages[1].text.rfind(c.copyHead, 0), 0u) << p.backend.messages[1].text;
  }
}

TEST_P(Install, LeftoversOfAKilledRunAreRemovedBeforeCopying) {
  MakeRoute(kRoute);
  PutOldFiles(kRoute);
  const std::string leftS = TemporaryPath(Dest(kRoute, 0)), leftNight = TemporaryPath(Dest(kRoute, 3));
  files.AddFile(leftS, "half a copy");
  files.AddFile(leftNight, "half");
  files.AddFile(kRoute + "\\Shapes\\~notes.setup-tmp", "not ours");
  Open(kRoute);
  PressInstall();
  const std::vector<std::string> ops = RouteOps();
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[0], "remove " + leftS);
  EXPECT_EQ(ops[1], "remove " + leftNight);
  EXPECT_EQ(ops[2].rfind("copy ", 0), 0u);
  EXPECT_EQ(files.Contents(Dest(kRoute, 0)), NewData(0));
  EXPECT_EQ(files.Contents(kRoute + "\\Shapes\\~notes.setup-tmp"), "not ours");
  EXPECT_EQ(files.FilesUnder(kRoute).size(), 5u);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmFin"}));
}

// The message box queues what the user does meanwhile: a second Install runs
// after it, once, and not inside the first.
TEST_P(Install, ClickDuringTheMessageRunsAfterItOnce) {
  MakeRoute(kRoute, /*night=*/false);
  Open(kRoute);
  backend.whileMessageShown = [&] {
    files.AddFolder(kRoute + "\\Textures\\Night");  // fixed in another window meanwhile
    Click(w.FrmInstalador.CmdInstalar);
    EXPECT_EQ(backend.messages.size(), 1u);
    EXPECT_TRUE(Ops("copy").empty()) << "nothing ran inside the message";
  };
  PressInstall();
  EXPECT_EQ(app.Log(), (Screens{"FrmInstalador.CmdInstalar.Click", "FrmInstalador.CmdInstalar.Click",
                                "FrmFin.Load"}));
  EXPECT_EQ(backend.messages.size(), 1u);
  EXPECT_EQ(Ops("place").size(), 4u);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmFin"}));
}

}  // namespace
