// The folder browser: drive fallback to C:, the chosen folder, OK and Cancel.
#include <gtest/gtest.h>

#include "Harness.h"

namespace {

using namespace testing_support;

class Browser : public ::testing::Test, public Harness {
 protected:
  void Open(bool english = false) {
    files.AddFolder("C:\\Route\\Shapes");
    files.AddDrive('D', true, "DATA");
    files.AddFolder("D:\\Routes\\Valley");
    files.AddDrive('Q', /*ready=*/false, "", files::DriveKind::CdRom);
    ToDestination(english);
    Click(w.FrmInstalador.CmdBuscar);
  }
  tk::Form& B() { return w.Frmbuscar; }
};

TEST_F(Browser, OkIsDisabledFromTheFirstTickUntilTheFolderListChanges) {
  Open();
  EXPECT_TRUE(peek(w.Frmbuscar.CmdAceptar).enabled) << "as laid out until the first tick";
  EXPECT_EQ(peek(w.Frmbuscar.lblruta).caption, "");
  EXPECT_FALSE(peek(w.Frmbuscar.Dir1).path.empty()) << "the list already shows a folder";
  Advance(100);
  EXPECT_FALSE(peek(w.Frmbuscar.CmdAceptar).enabled);
  ASSERT_TRUE(user.OpenFolder(w.Frmbuscar.Dir1, "C:\\")) << user.Refusal();
  EXPECT_EQ(peek(w.Frmbuscar.lblruta).caption, "C:\\");
  EXPECT_FALSE(peek(w.Frmbuscar.CmdAceptar).enabled) << "not before the next tick";
  Advance(100);
  EXPECT_TRUE(peek(w.Frmbuscar.CmdAceptar).enabled);
}

TEST_F(Browser, PickingAReadyDriveShowsItInBothLists) {
  Open();
  ASSERT_TRUE(user.PickDrive(w.Frmbuscar.Drive1, 'd')) << user.Refusal();
  EXPECT_EQ(peek(w.Frmbuscar.Drive1).drive, "d:");
  EXPECT_EQ(peek(w.Frmbuscar.Dir1).path, "D:\\");
  EXPECT_EQ(peek(w.Frmbuscar.lblruta).caption, "D:\\");
  ASSERT_TRUE(user.OpenFolder(w.Frmbuscar.Dir1, "Routes")) << user.Refusal();
  EXPECT_EQ(peek(w.Frmbuscar.lblruta).caption, "D:\\Routes");
}

TEST_F(Browser, ADriveThatIsNotReadyFallsBackToCThroughTheNestedChange) {
  Open();
  ASSERT_TRUE(user.PickDrive(w.Frmbuscar.Drive1, 'd')) << user.Refusal();
  app.ClearLog();
  ASSERT_TRUE(user.PickDrive(w.Frmbuscar.Drive1, 'q')) << user.Refusal();
  EXPECT_EQ(app.Log(), (Screens{"Frmbuscar.Drive1.Change", "Frmbuscar.Drive1.Change",
                                "Frmbuscar.Dir1.Change"}));
  EXPECT_EQ(peek(w.Frmbuscar.Drive1).drive, "c:");
  EXPECT_EQ(peek(w.Frmbuscar.Dir1).path, "C:\\");
  EXPECT_EQ(peek(w.Frmbuscar.lblruta).caption, "C:\\");
  EXPECT_TRUE(backend.messages.empty());
}

TEST_F(Browser, WhenCIsNotReadyEitherTheListStaysWhereItWasWithoutALoop) {
  Open();
  ASSERT_TRUE(user.PickDrive(w.Frmbuscar.Drive1, 'd')) << user.Refusal();
  files.SetReady('C', false);
  app.ClearLog();
  int checks = files.driveChecks;
  ASSERT_TRUE(user.PickDrive(w.Frmbuscar.Drive1, 'q')) << user.Refusal();
  EXPECT_EQ(app.Log(), (Screens{"Frmbuscar.Drive1.Change", "Frmbuscar.Drive1.Change"}));
  EXPECT_EQ(files.driveChecks - checks, 2);
  EXPECT_EQ(peek(w.Frmbuscar.Drive1).drive, "c:");
  EXPECT_EQ(peek(w.Frmbuscar.Dir1).path, "D:\\");
  EXPECT_EQ(peek(w.Frmbuscar.lblruta).caption, "D:\\");
}

TEST_F(Browser, OkWritesTheFolderIntoTheRoutePathThenCloses) {
  Open();
  Type(w.FrmInstalador.Txtruta, "typed before");
  ASSERT_TRUE(user.OpenFolder(w.Frmbuscar.Dir1, "C:\\")) << user.Refusal();
  ASSERT_TRUE(user.OpenFolder(w.Frmbuscar.Dir1, "Route")) << user.Refusal();
  Advance(100);
  app.ClearLog();
  Click(w.Frmbuscar.CmdAceptar);
  EXPECT_EQ(peek(w.FrmInstalador.Txtruta).text, "C:\\Route") << "replaced whole";
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmInstalador"}));
}

TEST_F(Browser, CancelAndTheCloseBoxLeaveTheRoutePathAsItWas) {
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    Harness h;
    h.files.AddFolder("C:\\Route");
    h.ToDestination(false);
    h.Type(h.w.FrmInstalador.Txtruta, "C:\\Old");
    h.Click(h.w.FrmInstalador.CmdBuscar);
    ASSERT_TRUE(h.user.OpenFolder(h.w.Frmbuscar.Dir1, "C:\\")) << h.user.Refusal();
    if (closeBox) {
      ASSERT_TRUE(h.user.CloseBox(h.w.Frmbuscar));
    } else {
      h.Click(h.w.Frmbuscar.Cmdcancelar);
    }
    EXPECT_FALSE(h.w.Frmbuscar.IsLoaded());
    EXPECT_EQ(peek(h.w.FrmInstalador.Txtruta).text, "C:\\Old");
  }
}

TEST_F(Browser, ReopeningStartsAfresh) {
  Open();
  ASSERT_TRUE(user.OpenFolder(w.Frmbuscar.Dir1, "C:\\")) << user.Refusal();
  Advance(100);
  Click(w.Frmbuscar.Cmdcancelar);
  Click(w.FrmInstalador.CmdBuscar);
  EXPECT_EQ(peek(w.Frmbuscar.lblruta).caption, "");
  Advance(100);
  EXPECT_FALSE(peek(w.Frmbuscar.CmdAceptar).enabled);
}

TEST_F(Browser, TextsFollowTheLanguageCode) {
  struct Case {
    bool english;
    const char *caption, *label, *ok, *cancel;
  };
  for (const Case& c : {Case{false, "Buscar Ruta", "Ruta:", "&Aceptar", "&Cancelar"},
                        Case{true, "Search Path", "Path:", "&Ok", "&Cancel"}}) {
    Harness h;
    h.ToDestination(c.english);
    h.Click(h.w.FrmInstalador.CmdBuscar);
    EXPECT_EQ(peek(h.w.Frmbuscar).caption, c.caption);
    EXPECT_EQ(peek(h.w.Frmbuscar.Label1).caption, c.label);
    EXPECT_EQ(peek(h.w.Frmbuscar.CmdAceptar).caption, c.ok);
    EXPECT_EQ(peek(h.w.Frmbuscar.Cmdcancelar).caption, c.cancel);
  }
}

TEST_F(Browser, NoLanguageCodeLeavesEmptyCaptionsAndStillWorks) {
  files.AddFolder("C:\\Route");
  Start();
  Click(w.FrmInicio.Cmssiguiente);
  app.Start([&] { w.Frmbuscar.Show(); }, "test shows Frmbuscar");  // before any tick
  EXPECT_EQ(peek(w.Frmbuscar).caption, "");
  EXPECT_EQ(peek(w.Frmbuscar.Label1).caption, "Ruta:");
  EXPECT_EQ(peek(w.Frmbuscar.CmdAceptar).caption, "");
  EXPECT_EQ(peek(w.Frmbuscar.Cmdcancelar).caption, "");
  ASSERT_TRUE(user.OpenFolder(w.Frmbuscar.Dir1, "C:\\")) << user.Refusal();
  EXPECT_EQ(peek(w.Frmbuscar.lblruta).caption, "C:\\");
}

TEST_F(Browser, InstallClosesABrowserLeftOpen) {
  AddPackAndRoute();
  ToDestination(false);
  Type(w.FrmInstalador.Txtruta, "C:\\Route");
  Click(w.FrmInstalador.CmdBuscar);
  Advance(100);
  Click(w.FrmInstalador.CmdInstalar);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmFin"}));
  Click(w.FrmFin.Cmdfinalizar);
  EXPECT_TRUE(app.Ended());
}

}  // namespace
