// The welcome, language and finish screens: their texts, ticks and endings; Enter and Esc on every screen.
#include <gtest/gtest.h>

#include <functional>

#include "Harness.h"

namespace {

using namespace testing_support;

// Drives the whole wizard through Harness with simulated clicks, keys and time, then compares
// captions, the screens still loaded and the event log. The language screen is the hinge: its
// timer copies the chosen option into the hidden code in Label1, "0" for Spanish or "1" for
// English, and the finish screen picks its texts by that code. So a test must let time pass after
// a choice before it relies on the language. The keyboard test at the end uses a table, with one
// new Harness per row.
class ScreenTexts : public ::testing::Test, public Harness {};

TEST_F(ScreenTexts, WelcomeTextIsExactlyTheThreeSentencesAndTwoSeparators) {
  Start();
  // The caption is compared character for character, so the separators count too: each is exactly
  // \n\r\r\n, and a tidier line end would fail here.
  EXPECT_EQ(peek(w.FrmInicio.Label1).caption,
            "This will install Pack Maruvel Sorvane 6 on your computer.\n\r\r\n"
            "It is strongly recommended that you close all other applications you have running "
            "before continuing.\n\r\r\n"
            "Click Next to continue or Cancel to exit setup.");
  EXPECT_EQ(peek(w.FrmInicio).caption, "Quillmere BETA");
  EXPECT_EQ(peek(w.FrmInicio.Cmssiguiente).caption, "&Next/Siguiente");
  EXPECT_EQ(peek(w.FrmInicio.Cmdcancelar).caption, "&Cancel/Cancelar");
  EXPECT_EQ(peek(w.FrmInicio.Label2).caption, "QUILLMERE");
}

TEST_F(ScreenTexts, AltNOnTheWelcomeScreenIsNext) {
  Start();
  // The & in "&Next/Siguiente" marks N as the Alt key, and a lower-case n has to match it. ASSERT
  // stops here when the key is refused, with the reason in the message.
  ASSERT_TRUE(user.PressAlt(w.FrmInicio, 'n')) << user.Refusal();
  EXPECT_EQ(Loaded(), (Screens{"Frmidioma"}));
}

TEST_F(ScreenTexts, LanguageButtonsAndCodeAreBlankUntilTheFirstTick) {
  Start();
  Click(w.FrmInicio.Cmssiguiente);
  // The timer period is 50, so 49 is the last moment before the first tick and the Advance(1)
  // below lands exactly on it.
  Advance(49);
  EXPECT_EQ(peek(w.Frmidioma.cmdsiguiente).caption, "");
  EXPECT_EQ(peek(w.Frmidioma.Cmdatras).caption, "");
  EXPECT_EQ(peek(w.Frmidioma.Label1).caption, "");
  // Spanish is already selected before any tick; only the texts and the code wait for the timer.
  EXPECT_TRUE(peek(w.Frmidioma.O1).value);
  Advance(1);
  EXPECT_EQ(peek(w.Frmidioma.cmdsiguiente).caption, "&Siguiente");
  EXPECT_EQ(peek(w.Frmidioma.Cmdatras).caption, "&Atras");
  EXPECT_EQ(peek(w.Frmidioma.Label1).caption, "0");
}

TEST_F(ScreenTexts, LanguageChoiceFollowsWithinOneTickBothWays) {
  Start();
  Click(w.FrmInicio.Cmssiguiente);
  Advance(50);
  struct Step {
    tk::OptionButton* choose;
    const char* next;
    const char* back;
    const char* code;
  };
  // Order matters: the first tick has left code "0", so English must come first for the "not
  // before the tick" check to hold. The second step then goes back from "1" to "0", which covers
  // both directions.
  for (const Step& s : {Step{&w.Frmidioma.O2, "&Next", "&Back", "1"},
                        Step{&w.Frmidioma.O1, "&Siguiente", "&Atras", "0"}}) {
    Select(*s.choose);
    EXPECT_NE(peek(w.Frmidioma.Label1).caption, s.code) << "not before the tick";
    Advance(50);
    EXPECT_EQ(peek(w.Frmidioma.cmdsiguiente).caption, s.next);
    EXPECT_EQ(peek(w.Frmidioma.Cmdatras).caption, s.back);
    EXPECT_EQ(peek(w.Frmidioma.Label1).caption, s.code);
    EXPECT_FALSE(peek(w.Frmidioma.Label1).visible) << "the code is never shown";
  }
}

// Going on to the licence only hides the language screen. Its timer must keep running there
// without changing the choice already made.
TEST_F(ScreenTexts, HiddenLanguageScreenKeepsTickingTheSameCode) {
  ToLicence(/*english=*/true);
  // Drops the ticks logged on the way to the licence, so only those of the next 200 are counted:
  // 200 / 50 = 4.
  app.ClearLog();
  Advance(200);
  int ticks = 0;
  for (const auto& e : app.Log()) ticks += e == "Frmidioma.Timer1.Tick";
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(peek(w.Frmidioma.Label1).caption, "1");
}

// One language's run: the choice made on the language screen, and the finish message and button
// text it must lead to. The window caption is not a field because it is the same for both.
struct FinishCase {
  bool english;
  const char* message;
  const char* button;
};

class FinishTexts : public ::testing::TestWithParam<FinishCase>, public Harness {};

// Goes through a full installation in the given language, so the code is read at the far end of
// the real path and not set by hand.
TEST_P(FinishTexts, FollowTheLanguageCodeWithTheSameCaption) {
  const FinishCase& c = GetParam();
  AddPackAndRoute();
  ToDestination(c.english);
  Type(w.FrmInstalador.Txtruta, "C:\\Route");
  Advance(100);
  Click(w.FrmInstalador.CmdInstalar);
  // Stops the test if the installation did not reach the finish screen, since the checks below
  // would say nothing useful about a screen that never appeared.
  ASSERT_TRUE(w.FrmFin.IsVisible());
  EXPECT_EQ(peek(w.FrmFin).caption, "Quillmere Beta 0.1 - Maruvel Sorvane 6");
  EXPECT_EQ(peek(w.FrmFin.Label2).caption, "QUILLMERE");
  EXPECT_EQ(peek(w.FrmFin.Label1).caption, c.message);
  EXPECT_EQ(peek(w.FrmFin.Cmdfinalizar).caption, c.button);
  Click(w.FrmFin.Cmdfinalizar);
  // The click must be the very last event: anything logged after it, such as a tick of the hidden
  // language screen, fails here.
  EXPECT_EQ(app.Log().back(), "FrmFin.Cmdfinalizar.Click");
  EXPECT_TRUE(app.Ended());
  // An empty list means the hidden language screen was unloaded too, not just the finish screen.
  EXPECT_EQ(Loaded(), Screens{});
}

INSTANTIATE_TEST_SUITE_P(
    Languages, FinishTexts,
    ::testing::Values(
        FinishCase{false,
                   "La instalación a finalizado correctamente. Haga Click en Finalizar para salir "
                   "del Setup.",
                   "&Finalizar"},
        FinishCase{true,
                   "The installation had concluded correctly. Click in Exit to leave the Setup.",
                   "&Exit"}));

TEST_F(ScreenTexts, FinishLoadedWithNoLanguageCodeShowsOnlyItsCaptionAndStillEndsTheRun) {
  Start();
  Click(w.FrmInicio.Cmssiguiente);  // no tick yet: the code is empty
  // Shows the finish screen directly, skipping the steps between. With the code still empty,
  // neither language's texts apply, so the message and button stay blank while the caption is set
  // regardless.
  app.Start([&] { w.FrmFin.Show(); }, "test shows FrmFin");
  EXPECT_EQ(peek(w.FrmFin).caption, "Quillmere Beta 0.1 - Maruvel Sorvane 6");
  EXPECT_EQ(peek(w.FrmFin.Label1).caption, "");
  EXPECT_EQ(peek(w.FrmFin.Cmdfinalizar).caption, "");
  Click(w.FrmFin.Cmdfinalizar);
  EXPECT_EQ(Loaded(), Screens{});
  EXPECT_TRUE(app.Ended());
}

// Enter presses a screen's default button and Esc its cancel button, as a
// person at the keyboard expects; where a screen has none, the key does nothing.
TEST(Keys, EnterAndEscOnEveryScreen) {
  enum class Key { Enter, Esc };
  // One key press on one screen. reach brings a new Harness to the screen, and screen then picks
  // the form out of that Harness's own wizard; it is a function because no wizard exists yet when
  // the table is built. after is what Loaded() must give once the key was pressed.
  struct Case {
    const char* what;
    std::function<void(Harness&)> reach;
    std::function<tk::Form&(wiz::Wizard&)> screen;
    Key key;
    bool pressed;  // false: the screen has no such button
    Screens after;
  };
  const auto welcome = [](Harness& h) { h.Start(); };
  const auto language = [](Harness& h) {
    h.Start();
    h.Click(h.w.FrmInicio.Cmssiguiente);
    h.Advance(50);
  };
  // Selects Op1 and lets time pass, so that Enter on the licence can lead on to the destination
  // screen.
  const auto agreed = [](Harness& h) {
    h.ToLicence(false);
    h.Select(h.w.FrmLicencia.Op1);
    h.Advance(100);
  };
  // Leaves the destination screen ready to install, so Enter there must run through to FrmFin.
  const auto routeTyped = [](Harness& h) {
    h.AddPackAndRoute();
    h.ToDestination(false);
    h.Type(h.w.FrmInstalador.Txtruta, "C:\\Route");
    h.Advance(100);
  };
  const auto browsing = [](Harness& h) {
    h.ToDestination(false);
    h.Click(h.w.FrmInstalador.CmdBuscar);
  };
  // Captures routeTyped by value, so the copy kept in the table's std::function does not depend on
  // the local variable.
  const auto finished = [routeTyped](Harness& h) {
    routeTyped(h);
    h.Click(h.w.FrmInstalador.CmdInstalar);
  };
  // In rows with pressed false, after lists the same screens that reach left loaded, which proves
  // that the key changed nothing.
  const Case cases[] = {
      {"welcome, Enter: Next", welcome, [](wiz::Wizard& w) -> tk::Form& { return w.FrmInicio; }, Key::Enter, true,
       {"Frmidioma"}},
      {"welcome, Esc: Cancel", welcome, [](wiz::Wizard& w) -> tk::Form& { return w.FrmInicio; }, Key::Esc, true, {}},
      {"language, Enter: Next", language, [](wiz::Wizard& w) -> tk::Form& { return w.Frmidioma; }, Key::Enter,
       true, {"Frmidioma (hidden)", "FrmLicencia"}},
      {"language, Esc", language, [](wiz::Wizard& w) -> tk::Form& { return w.Frmidioma; }, Key::Esc, false,
       {"Frmidioma"}},
      {"licence, Enter: Next", agreed, [](wiz::Wizard& w) -> tk::Form& { return w.FrmLicencia; }, Key::Enter, true,
       {"Frmidioma (hidden)", "FrmInstalador"}},
      {"licence, Esc", agreed, [](wiz::Wizard& w) -> tk::Form& { return w.FrmLicencia; }, Key::Esc, false,
       {"Frmidioma (hidden)", "FrmLicencia"}},
      {"destination, Enter: Install", routeTyped, [](wiz::Wizard& w) -> tk::Form& { return w.FrmInstalador; },
       Key::Enter, true, {"Frmidioma (hidden)", "FrmFin"}},
      {"destination, Esc", routeTyped, [](wiz::Wizard& w) -> tk::Form& { return w.FrmInstalador; }, Key::Esc,
       false, {"Frmidioma (hidden)", "FrmInstalador"}},
      {"browser, Esc: Cancel", browsing, [](wiz::Wizard& w) -> tk::Form& { return w.Frmbuscar; }, Key::Esc, true,
       {"Frmidioma (hidden)", "FrmInstalador"}},
      {"finish, Enter: Finish", finished, [](wiz::Wizard& w) -> tk::Form& { return w.FrmFin; }, Key::Enter, true, {}},
      {"finish, Esc", finished, [](wiz::Wizard& w) -> tk::Form& { return w.FrmFin; }, Key::Esc, false,
       {"Frmidioma (hidden)", "FrmFin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new Harness per row keeps a run that has ended, as after Esc on the welcome screen, from
    // affecting the next row.
    Harness h;
    c.reach(h);
    tk::Form& screen = c.screen(h.w);
    // The result tells whether a button was pressed at all, so a key that does nothing where a
    // button is expected fails, and so does the reverse.
    EXPECT_EQ(c.key == Key::Enter ? h.user.PressEnter(screen) : h.user.PressEsc(screen), c.pressed)
        << h.user.Refusal();
    EXPECT_EQ(h.Loaded(), c.after);
  }
}

}  // namespace
