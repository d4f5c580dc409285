// The destination screen before Install: the poll tick, the browser, the texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Harness.h"

namespace {

using namespace testing_support;

class Destination : public ::testing::Test, public Harness {
 protected:
  Destination() { files.AddFolder("C:\\Route\\Shapes"); }
  bool InstallEnabled() const { return peek(w.FrmInstalador.CmdInstalar).enabled; }
  void Browse(const std::vector<std::string>& folders) {
    Click(w.FrmInstalador.CmdBuscar);
    for (const std::string& f : folders) Do([&] { return user.OpenFolder(w.Frmbuscar.Dir1, f); });
    Advance(100);
    Click(w.Frmbuscar.CmdAceptar);
  }
};

TEST_F(Destination, InstallIsEnabledExactlyWhileTheRoutePathHasTextAtEachTick) {
  ToDestination(false);
  tk::TextBox& route = w.FrmInstalador.Txtruta;
  struct Step {
    const char* what;
    std::function<void()> act;
    long long advance;
    bool enabled;
  };
  const std::vector<Step> steps{
      {"just opened", [] {}, 0, true},
      {"before the first tick", [] {}, 99, true},
      {"first tick, empty", [] {}, 1, false},
      {"one character, before the tick", [&] { Type(route, "C"); }, 0, false},
      {"one character, at the tick", [] {}, 100, true},
      {"all deleted, before the tick", [&] { ASSERT_TRUE(user.Clear(route)); }, 0, true},
      {"all deleted, at the tick", [] {}, 100, false},
      {"blanks only", [&] { Type(route, "   "); }, 100, true},
      {"a folder that does not exist",
       [&] { ASSERT_TRUE(user.Clear(route)); Type(route, "C:\\Nowhere\\at all"); }, 100, true},
  };
  for (const Step& s : steps) {
    s.act();
    Advance(s.advance);
    EXPECT_EQ(InstallEnabled(), s.enabled) << s.what;
  }
}

TEST_F(Destination, BrowserOkReplacesTheWholeTextAndInstallFollowsAtTheNextTick) {
  ToDestination(false);
  Advance(100);
  ASSERT_FALSE(InstallEnabled());

  Browse({"C:\\", "Route"});
  EXPECT_EQ(peek(w.FrmInstalador.Txtruta).text, "C:\\Route");
  EXPECT_FALSE(InstallEnabled()) << "only the tick updates Install";
  Advance(100);
  EXPECT_TRUE(InstallEnabled());
  EXPECT_EQ(peek(w.FrmInstalador.Dir1).path, "C:\\Route");

  Type(w.FrmInstalador.Txtruta, "typed after");
  Browse({"C:\\", "Route", "Shapes"});
  EXPECT_EQ(peek(w.FrmInstalador.Txtruta).text, "C:\\Route\\Shapes") << "not appended";
}

TEST(DestinationTexts, ByLanguageCode) {
  struct Case {
    const char* code;
    std::function<void(Harness&)> open;
    const char* label1;
    const char* frame1;
    const char* label2;
    const char* label3;
    const char* install;
  };
  const Case cases[] = {
      {"0", [](Harness& h) { h.ToDestination(false); },
       "Introduzca la ruta completa de la ruta en la que quiere instalar el objeto.", "Progreso",
       "Ruta origen", "Ubicación de destino", "&Instalar"},
      {"1", [](Harness& h) { h.ToDestination(true); },
       "Enter the full path of the Route in which you want to install the object.", "Progress",
       "Source File", "Destination path", "&Install"},
      // Opened before the language screen has set any code: the built-in texts.
      {"", [](Harness& h) { h.app.Start([&h] { h.w.FrmInstalador.Show(); }); },
       "Introduzca la ruta completa de la ruta en la que quiere instalar el objeto. ", "Progreso",
       "Ruta origen:", "Ubicación de destino:", "&Instalar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("code \"") + c.code + "\"");
    Harness h;
    c.open(h);
    ASSERT_EQ(peek(h.w.Frmidioma.Label1).caption, c.code);
    const wiz::FrmInstalador& s = h.w.FrmInstalador;
    EXPECT_EQ(peek(s).caption, "Quillmere Beta 0.1 - Maruvel Sorvane 6");
    EXPECT_EQ(peek(s.Label1).caption, c.label1);
    EXPECT_EQ(peek(s.Frame1).caption, c.frame1);
    EXPECT_EQ(peek(s.Label2).caption, c.label2);
    EXPECT_EQ(peek(s.Label3).caption, c.label3);
    EXPECT_EQ(peek(s.CmdInstalar).caption, c.install);
  }
}

// The hidden lists follow the text only when it names a folder; anything else
// is quiet, and a network path is not even looked up (a slow share would
// freeze the tick).
TEST(DestinationPoll, TextNamingNoFolderOrANetworkPathTouchesNothing) {
  struct Case {
    const char* text;
    int lookups;  // over three ticks
  };
  const Case cases[] = {
      {"C:\\Nowhere", 1},
      {"Q:\\Folder", 1},
      {"\\\\server\\share", 0},
      {"//server/share", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Harness h;
    h.ToDestination(false);
    h.Advance(100);
    const wiz::FrmInstalador& s = h.w.FrmInstalador;
    const std::string dir = peek(s.Dir1).path;
    const std::string file = peek(s.File1).path;
    const int before = h.files.folderLookups;
    h.files.ops.clear();
    h.Type(h.w.FrmInstalador.Txtruta, c.text);
    h.Advance(300);
    EXPECT_EQ(h.files.folderLookups - before, c.lookups);
    EXPECT_EQ(peek(s.Dir1).path, dir);
    EXPECT_EQ(peek(s.File1).path, file);
    EXPECT_TRUE(h.files.ops.empty());
    EXPECT_TRUE(h.backend.messages.empty());
    EXPECT_TRUE(peek(s.CmdInstalar).enabled);
  }
}

}  // namespace
