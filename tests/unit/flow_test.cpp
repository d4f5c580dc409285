// The order and lifetimes of the screens through whole runs, step by step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "install/Outcome.h"

namespace {

using namespace testing_support;

// Drives the wizard through its screens with simulated clicks, selections and elapsed time, then
// checks which screens are loaded, hidden or gone. The Flow tests act through the shared Harness,
// whose simulated clock moves only when a test calls Advance, so anything a screen sets from a
// timer tick needs an Advance before it can be checked. The FlowSteps test uses its own Stepped
// setup, which records window events, because a list of loaded screens can't show the order in
// which they came and went. Tests that loop over cases build a new wizard for each case, so no
// state passes from one to the next.
class Flow : public ::testing::Test, public Harness {};

TEST_F(Flow, WholeRunInEnglishWithTheBrowser) {
  AddPackAndRoute();

  Start();
  EXPECT_EQ(Loaded(), (Screens{"FrmInicio"}));

  Click(w.FrmInicio.Cmssiguiente);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma"}));
  // The label holds the language code that later screens go by: "0" for Spanish, "1" for English.
  // It is blank after loading and is written by the tick, so a selection reaches it only after the
  // next 50 ms.
  EXPECT_EQ(peek(w.Frmidioma.Label1).caption, "");

  Advance(50);
  EXPECT_EQ(peek(w.Frmidioma.Label1).caption, "0");
  Select(w.Frmidioma.O2);
  Advance(50);
  EXPECT_EQ(peek(w.Frmidioma.Label1).caption, "1");

  Click(w.Frmidioma.cmdsiguiente);
  // Next hides the language screen instead of unloading it, so it stays in the list until Finish.
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmLicencia"}));
  EXPECT_FALSE(peek(w.FrmLicencia.cmdsiguiente).enabled);
  EXPECT_EQ(peek(w.FrmLicencia.txtlicencia).text, "Licence\r\n");

  Select(w.FrmLicencia.Op1);
  // Accepting doesn't enable Next by itself; the button follows the option at the next tick, so
  // clicking without this wait would find it disabled.
  Advance(100);
  EXPECT_TRUE(peek(w.FrmLicencia.cmdsiguiente).enabled);
  Click(w.FrmLicencia.cmdsiguiente);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmInstalador"}));

  Click(w.FrmInstalador.CmdBuscar);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmInstalador", "Frmbuscar"}));
  // These are ASSERTs because the path and every later step depend on the folder being opened; the
  // refusal text tells why the simulated user could not act.
  ASSERT_TRUE(user.OpenFolder(w.Frmbuscar.Dir1, "C:\\")) << user.Refusal();
  ASSERT_TRUE(user.OpenFolder(w.Frmbuscar.Dir1, "Route")) << user.Refusal();
  EXPECT_EQ(peek(w.Frmbuscar.lblruta).caption, "C:\\Route");
  Advance(100);
  Click(w.Frmbuscar.CmdAceptar);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmInstalador"}));
  EXPECT_EQ(peek(w.FrmInstalador.Txtruta).text, "C:\\Route");

  // Install starts out enabled before any tick, so the check below means something only once a
  // tick has run with the route in the box.
  Advance(100);
  EXPECT_TRUE(peek(w.FrmInstalador.CmdInstalar).enabled);
  Click(w.FrmInstalador.CmdInstalar);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma (hidden)", "FrmFin"}));
  EXPECT_EQ(files.Contents("C:\\Route\\Textures\\Night\\Sorvane6y.ace"), "Sorvane6y.ace");

  Click(w.FrmFin.Cmdfinalizar);
  EXPECT_EQ(Loaded(), Screens{});
  EXPECT_TRUE(app.Ended());
  EXPECT_TRUE(backend.ended);
}

TEST_F(Flow, CancelEndsTheRunAtStartAndAfterBack) {
  // Each way back to the welcome screen, then its Cancel.
  struct Case {
    const char* name;
    std::function<void(Harness&)> toWelcome;
    // True just for the path that opens the licence screen after a language tick, since loading
    // that screen then reads the licence file.
    bool licenceRead;
  };
  const Case cases[] = {
      {"at start", [](Harness& h) { h.Start(); }, false},
      {"after Back on the language screen",
       [](Harness& h) {
         h.Start();
         h.Click(h.w.FrmInicio.Cmssiguiente);
         h.Advance(50);
         h.Click(h.w.Frmidioma.Cmdatras);
       },
       false},
      {"after Back on the licence and the language screens",
       [](Harness& h) {
         h.ToLicence(/*english=*/true);
         h.Click(h.w.FrmLicencia.Cmdatras);
         h.Click(h.w.Frmidioma.Cmdatras);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This local harness is used instead of the one the fixture inherits, so ended flags, exit
    // code and file operations start empty for each case.
    Harness h;
    c.toWelcome(h);
    ASSERT_EQ(h.Loaded(), (Screens{"FrmInicio"}));
    h.Click(h.w.FrmInicio.Cmdcancelar);
    EXPECT_EQ(h.Loaded(), Screens{});
    EXPECT_TRUE(h.app.Ended());
    EXPECT_TRUE(h.backend.ended);
    EXPECT_EQ(h.app.ExitCode(), install::exit_codes::kCancelledBefore);
    // The whole operation list is compared, so an extra read or any write fails the test. The
    // third case expects exactly one read, of the English licence.
    const Screens read = c.licenceRead ? Screens{"read C:\\Setup\\Licence_en.lic"} : Screens{};
    EXPECT_EQ(h.files.ops, read) << "nothing written, nothing read but the licence shown";
  }
}

TEST_F(Flow, BackToWelcomeThenCancelEndsTheRun) {
  Start();
  Click(w.FrmInicio.Cmssiguiente);
  Advance(50);
  Click(w.Frmidioma.Cmdatras);
  EXPECT_EQ(Loaded(), (Screens{"FrmInicio"}));
  // Back loads the welcome screen anew, so its text must be filled in again.
  EXPECT_EQ(peek(w.FrmInicio.Label1).caption, wiz::FrmInicio::kWelcomeText);
  Click(w.FrmInicio.Cmdcancelar);
  EXPECT_TRUE(app.Ended());
}

// No time is advanced after Back: the option, the code "1" and the English button caption must
// already be there, because the screen was only hidden.
TEST_F(Flow, BackOnLicenceKeepsTheLanguageScreenAsLeft) {
  ToLicence(/*english=*/true);
  Click(w.FrmLicencia.Cmdatras);
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma"}));
  EXPECT_TRUE(peek(w.Frmidioma.O2).value);
  EXPECT_EQ(peek(w.Frmidioma.Label1).caption, "1");
  EXPECT_EQ(peek(w.Frmidioma.cmdsiguiente).caption, "&Next");
}

TEST_F(Flow, BackOnLicenceThenOtherLanguageThenNextUsesTheNewLanguage) {
  ToLicence(/*english=*/true);
  Click(w.FrmLicencia.Cmdatras);
  Select(w.Frmidioma.O1);
  // The tick must replace the code "1" with "0" before Next, as the licence screen takes its
  // language from the code when it loads.
  Advance(50);
  Click(w.Frmidioma.cmdsiguiente);
  EXPECT_EQ(peek(w.FrmLicencia).caption, "Quillmere Beta 0.1 - Licencia");
  EXPECT_EQ(peek(w.FrmLicencia.txtlicencia).text, "Licencia\r\n");
  // The earlier acceptance is not carried over: the licence screen was unloaded by Back, so it
  // returns with Op2 chosen and Next disabled.
  EXPECT_TRUE(peek(w.FrmLicencia.Op2).value);
  EXPECT_FALSE(peek(w.FrmLicencia.cmdsiguiente).enabled);
}

TEST_F(Flow, BackToWelcomeAndForwardResetsTheLanguageToSpanish) {
  Start();
  Click(w.FrmInicio.Cmssiguiente);
  Select(w.Frmidioma.O2);
  Advance(50);
  // Back on this screen unloads it, unlike Next, so the English choice and its code are lost and
  // the next load starts from the defaults.
  Click(w.Frmidioma.Cmdatras);
  Click(w.FrmInicio.Cmssiguiente);
  EXPECT_TRUE(peek(w.Frmidioma.O1).value);
  EXPECT_FALSE(peek(w.Frmidioma.O2).value);
  EXPECT_EQ(peek(w.Frmidioma.Label1).caption, "");
  Advance(50);
  EXPECT_EQ(peek(w.Frmidioma.Label1).caption, "0");
}

TEST_F(Flow, AScreenLoadedBeforeTheFirstTickKeepsItsBuiltInTexts) {
  Start();
  Click(w.FrmInicio.Cmssiguiente);
  Click(w.Frmidioma.cmdsiguiente);  // before the first tick: the code is still empty
  // With an empty code no language's texts are applied, so the captions keep their initial blank
  // values.
  EXPECT_EQ(peek(w.FrmLicencia).caption, "");
  EXPECT_EQ(peek(w.FrmLicencia.Op1).caption, "");
  EXPECT_EQ(peek(w.FrmLicencia.txtlicencia).text, "");
  EXPECT_EQ(files.ops, Screens{}) << "no licence file is read";
}

TEST_F(Flow, SecondBrowsePressBringsTheSameBrowserToTheFront) {
  ToDestination(false);
  Click(w.FrmInstalador.CmdBuscar);
  // Clearing the log here leaves only what the second press causes; a new browser would add a Load
  // entry after the click.
  app.ClearLog();
  Click(w.FrmInstalador.CmdBuscar);
  EXPECT_EQ(app.Log(), (Screens{"FrmInstalador.CmdBuscar.Click"})) << "no second load";
  EXPECT_EQ(backend.fronts, (Screens{"Frmbuscar"}));
}

// ---- each move of the walk, as the user sees the windows come and go ----

// The screens' windows, each step in order: made (its load), shown, hidden, gone.
class WindowSteps : public headless::HeadlessBackend {
 public:
  Screens steps;
  void CreateForm(tk::Form& f) override { steps.push_back("load " + f.Name()); }
  void DestroyForm(tk::Form& f) override { steps.push_back("unload " + f.Name()); }
  void FormChanged(tk::Form& f, tk::Prop p) override {
    // Only visibility changes become steps; other property changes pass straight to the base
    // class.
    if (p == tk::Prop::Visible) steps.push_back((f.IsVisible() ? "show " : "hide ") + f.Name());
    HeadlessBackend::FormChanged(f, p);
  }
};

// A wizard whose backend keeps those steps, with a pack beside it and a route to install into.
struct Stepped {
  // The order of these members matters: app is built from backend and files, and w and user from
  // app, so each must be declared after what it is given.
  WindowSteps backend;
  headless::MemoryFiles files;
  tk::Application app{backend, files};
  wiz::Wizard w{app, files};
  headless::User user{app};

  Stepped() {
    // The backend is constructed before the application exists, so it can be given the application
    // only here.
    backend.Attach(app);
    files.AddFile("C:\\Setup\\Licence_es.lic", "Licencia\r\n");
    files.AddFile(files.SelfPath(), "MZ the setup program");
    for (const auto& row : install::kPackFiles) files.AddFile(files.AppFolder() + "\\" + row.source, row.caption);
    files.AddFolder("C:\\Route\\Shapes");
    files.AddFolder("C:\\Route\\Textures\\Night");
  }
  // A failed ASSERT returns from Do alone, not from its caller, so a refused step is reported and
  // the walk still goes on.
  void Do(bool done) { ASSERT_TRUE(done) << user.Refusal(); }
  void Agree() {
    Do(user.Select(w.FrmLicencia.Op1));
    // Lets the tick see the choice and enable Next before the caller clicks it.
    backend.Advance(100);
  }
  void EnterRoute() {
    Do(user.Type(w.FrmInstalador.Txtruta, "C:\\Route"));
    backend.Advance(100);
  }
  // From the start, on through the first `screens` screens of the walk, as a person goes.
  void Walk(int screens) {
    wiz::StartRun(w);
    // Each condition passes one more screen: Walk(2) clicks Next on the welcome and language
    // screens and stops on the licence screen, Walk(4) ends on the finish screen.
    if (screens > 0) Do(user.Click(w.FrmInicio.Cmssiguiente));
    // On the language screen this tick writes the default code, so the screens after it load with
    // Spanish texts.
    backend.Advance(50);
    if (screens > 1) Do(user.Click(w.Frmidioma.cmdsiguiente));
    if (screens > 2) {
      Agree();
      Do(user.Click(w.FrmLicencia.cmdsiguiente));
    }
    if (screens > 3) {
      EnterRoute();
      Do(user.Click(w.FrmInstalador.CmdInstalar));
    }
  }
};

// Every move between the screens, with the steps of its handler in order: a
// forward button shows the next screen, loaded and filled, before its own
// screen goes; Back on the licence screen closes it first, the language
// screen being loaded throughout; Finish unloads the finish screen, then the
// language screen.
TEST(FlowSteps, EachMoveShowsAndClosesTheScreensInItsOrder) {
  struct Case {
    const char* move;
    int walked;  // screens of the walk passed before it
    std::function<void(Stepped&)> before;
    // A function rather than a stored reference, because each case has its own wizard. The lambdas
    // return auto& since plain auto would return a copy of the button.
    std::function<tk::CommandButton&(wiz::Wizard&)> button;
    Screens steps;
  };
  const auto none = [](Stepped&) {};
  const Case cases[] = {
      {"welcome, Next", 0, none, [](wiz::Wizard& w) -> auto& { return w.FrmInicio.Cmssiguiente; },
       {"load Frmidioma", "show Frmidioma", "unload FrmInicio"}},
      {"language, Next", 1, none,
       [](wiz::Wizard& w) -> auto& { return w.Frmidioma.cmdsiguiente; },
       {"load FrmLicencia", "show FrmLicencia", "hide Frmidioma"}},
      {"language, Back", 1, none,
       [](wiz::Wizard& w) -> auto& { return w.Frmidioma.Cmdatras; },
       {"load FrmInicio", "show FrmInicio", "unload Frmidioma"}},
      {"licence, Back", 2, none, [](wiz::Wizard& w) -> auto& { return w.FrmLicencia.Cmdatras; },
       {"unload FrmLicencia", "show Frmidioma"}},
      {"licence, Next", 2, [](Stepped& s) { s.Agree(); },
       [](wiz::Wizard& w) -> auto& { return w.FrmLicencia.cmdsiguiente; },
       {"load FrmInstalador", "show FrmInstalador", "unload FrmLicencia"}},
      {"destination, browse", 3, none, [](wiz::Wizard& w) -> auto& { return w.FrmInstalador.CmdBuscar; },
       {"load Frmbuscar", "show Frmbuscar"}},
      {"destination, Install", 3, [](Stepped& s) { s.EnterRoute(); },
       [](wiz::Wizard& w) -> auto& { return w.FrmInstalador.CmdInstalar; },
       {"load FrmFin", "show FrmFin", "unload FrmInstalador"}},
      {"destination, Install with the browser open", 3,
       [](Stepped& s) {
         // The browser is opened first and left open while the route is typed, so Install has a
         // second window to close.
         s.Do(s.user.Click(s.w.FrmInstalador.CmdBuscar));
         s.EnterRoute();
       },
       [](wiz::Wizard& w) -> auto& { return w.FrmInstalador.CmdInstalar; },
       {"load FrmFin", "show FrmFin", "unload FrmInstalador", "unload Frmbuscar"}},
      {"finish, Finish", 4, none, [](wiz::Wizard& w) -> auto& { return w.FrmFin.Cmdfinalizar; },
       {"unload FrmFin", "unload Frmidioma"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    Stepped s;
    s.Walk(c.walked);
    c.before(s);
    // Drops the steps of the walk and the preparation, leaving only those of the click under test.
    s.backend.steps.clear();
    s.Do(s.user.Click(c.button(s.w)));
    EXPECT_EQ(s.backend.steps, c.steps);
  }
}

// The close box of every screen, as decided: browser = Cancel; welcome and
// language end the run by unloading themselves; later screens end the run.
TEST_F(Flow, CloseBoxOnEveryScreen) {
  struct Case {
    const char* screen;
    std::function<void(Harness&)> reach;
    std::function<tk::Form&(Harness&)> form;
    // An empty list also means that the run must have ended.
    Screens after;
  };
  const std::vector<Case> cases = {
      {"welcome", [](Harness& h) { h.Start(); }, [](Harness& h) -> tk::Form& { return h.w.FrmInicio; }, {}},
      {"language",
       [](Harness& h) {
         h.Start();
         h.Click(h.w.FrmInicio.Cmssiguiente);
       },
       [](Harness& h) -> tk::Form& { return h.w.Frmidioma; }, {}},
      {"licence", [](Harness& h) { h.ToLicence(false); }, [](Harness& h) -> tk::Form& { return h.w.FrmLicencia; }, {}},
      {"destination", [](Harness& h) { h.ToDestination(false); },
       [](Harness& h) -> tk::Form& { return h.w.FrmInstalador; }, {}},
      {"browser",
       [](Harness& h) {
         h.ToDestination(false);
         h.Click(h.w.FrmInstalador.CmdBuscar);
       },
       [](Harness& h) -> tk::Form& { return h.w.Frmbuscar; },
       {"Frmidioma (hidden)", "FrmInstalador"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    Harness h;
    c.reach(h);
    // The form is looked up only after reach has brought its screen up in this case's harness.
    ASSERT_TRUE(h.user.CloseBox(c.form(h))) << h.user.Refusal();
    EXPECT_EQ(h.Loaded(), c.after);
    // Closing the browser leaves two screens, so the run must go on; the other cases leave none,
    // so it must be over.
    EXPECT_EQ(h.app.Ended(), c.after.empty());
  }
}

}  // namespace
