// The screen toolkit's promises, on small forms made for the purpose.
#include <gtest/gtest.h>

#include "core/headless/HeadlessBackend.h"
#include "core/headless/MemoryFiles.h"
#include "core/headless/User.h"

namespace {

using tk::peek;

// A form that writes its loads, clicks and ticks to a log under its own name, then calls the hook
// a test may have set. Probes given the same log show the order of events across screens.
struct Probe : tk::Form {
  Probe(tk::Application& app, std::string name, std::vector<std::string>& log)
      : Form(app, std::move(name)), log(log) {
    // The entry is written before the hook runs, so a click stands ahead of whatever its handler
    // logs. The hook is tested first because calling an empty std::function throws.
    Button.onClick = [this] { this->log.push_back(Name() + " click"); if (onButton) onButton(); };
    Timer1.onTick = [this] { this->log.push_back(Name() + " tick"); if (onTick) onTick(); };
  }
  void Design() override {
    Form::Design({.caption = "Probe"});
    Button.Design({.caption = "&Go"});
    Label.Design({.caption = "design"});
    Frame1.Design({});
    A.Design({.value = false});
    B.Design({});
    // C goes into the frame while A and B stay directly on the form, which gives the option button
    // test two separate groups.
    C.Design({.container = &Frame1});
    Timer1.Design({.interval = interval});
    Bar.Design({.max = 10});
    counter = 0;
  }
  void OnLoad() override {
    // Visibility is logged from inside the load, the one moment that shows whether the screen
    // loads before it appears.
    log.push_back(Name() + " load, visible=" + (IsVisible() ? "yes" : "no"));
    if (onLoad) onLoad();
  }
  tk::CommandButton Button{*this, "Button"};
  tk::Label Label{*this, "Label"};
  tk::Frame Frame1{*this, "Frame1"};
  tk::OptionButton A{*this, "A"};
  tk::OptionButton B{*this, "B"};
  tk::OptionButton C{*this, "C"};
  tk::Timer Timer1{*this, "Timer1"};
  tk::DriveList Drive1{*this, "Drive1"};
  tk::FolderList Dir1{*this, "Dir1"};
  tk::ProgressBar Bar{*this, "Bar"};
  std::vector<std::string>& log;
  std::function<void()> onButton, onTick, onLoad;
  int interval = 100;
  int counter = 0;
};

class Toolkit : public ::testing::Test {
 protected:
  Toolkit() { backend.Attach(app); }
  // Members are built in this order and destroyed in reverse: the application needs the backend
  // and the files, and the probes need the application and the log, so each must come after what
  // it refers to.
  headless::HeadlessBackend backend;
  headless::MemoryFiles files;
  tk::Application app{backend, files};
  headless::User user{app};
  std::vector<std::string> log;
  Probe one{app, "One", log};
  Probe two{app, "Two", log};
};

TEST_F(Toolkit, ShowLoadsInvisiblyThenShowsAndASecondShowOnlyBringsToFront) {
  app.Start([&] { one.Show(); });
  EXPECT_EQ(log, (std::vector<std::string>{"One load, visible=no"}));
  EXPECT_TRUE(one.IsVisible());
  // The first Show only makes the hidden screen visible again; the second finds it visible and
  // brings it to the front, so the backend notes a single "One".
  app.Start([&] { one.Hide(); one.Show(); one.Show(); });
  EXPECT_EQ(log.size(), 1u) << "neither hidden nor visible screens load again";
  EXPECT_EQ(backend.fronts, (std::vector<std::string>{"One"}));
}

TEST_F(Toolkit, UnloadDropsStateAndTheNextShowLoadsFromTheDesign) {
  app.Start([&] {
    one.Show();
    // A second loaded screen keeps the run from ending when the first one unloads.
    two.Show();
    one.Label.SetCaption("changed");
    one.Unload();
  });
  EXPECT_FALSE(one.IsLoaded());
  // peek looks at the control without loading its screen. Caption() would load it again and return
  // "design", hiding the dropped state.
  EXPECT_EQ(peek(one.Label).caption, "");
  app.Start([&] { one.Show(); });
  EXPECT_EQ(peek(one.Label).caption, "design");
}

TEST_F(Toolkit, AHandlerThatUnloadsItsOwnScreenRunsToItsEnd) {
  bool ranOn = false;
  one.onButton = [&] {
    one.Unload();
    // Reached only if the unload leaves the running handler, which belongs to the unloaded
    // screen's own button, able to continue.
    ranOn = true;
  };
  app.Start([&] { one.Show(); two.Show(); });
  ASSERT_TRUE(user.Click(one.Button));
  EXPECT_TRUE(ranOn);
  EXPECT_FALSE(one.IsLoaded());
}

TEST_F(Toolkit, TouchingAControlOfAnUnloadedScreenLoadsItHidden) {
  app.Start([&] { one.Show(); });
  struct Access {
    const char* what;
    std::function<void()> touch;
  };
  // Reads count as touches just as writes do, so a handler that merely asks for a value can load a
  // screen.
  const std::vector<Access> accesses = {
      {"read a label", [&] { (void)two.Label.Caption(); }},
      {"set a label", [&] { two.Label.SetCaption("x"); }},
      {"read an option", [&] { (void)two.A.Value(); }},
      {"set a button", [&] { two.Button.SetEnabled(false); }},
      {"read a folder list", [&] { (void)two.Dir1.Path(); }},
  };
  for (const Access& a : accesses) {
    SCOPED_TRACE(a.what);
    app.Start([&] { a.touch(); });
    EXPECT_TRUE(two.IsLoaded());
    EXPECT_FALSE(two.IsVisible());
    // Puts the screen back to unloaded, so that the next access has to load it by itself; the
    // first screen stays loaded and keeps the run going.
    app.Start([&] { two.Unload(); });
  }
}

TEST_F(Toolkit, TheRunEndsWhenAHandlerReturnsWithNoScreenLoaded) {
  app.Start([&] { one.Show(); });
  one.onButton = [&] {
    one.Unload();
    // No screen is loaded at this point, yet the handler could still show one, so the end is
    // decided only after it returns.
    EXPECT_FALSE(backend.ended) << "not inside the handler";
    two.Show();
    two.Unload();
  };
  ASSERT_TRUE(user.Click(one.Button));
  EXPECT_TRUE(backend.ended);
}

TEST_F(Toolkit, TimersTickWhileLoadedVisibleOrHiddenAndStopWithTheUnload) {
  app.Start([&] { one.Show(); two.Show(); });
  // One millisecond short of the design's interval of 100, so the log still holds just the two
  // loads.
  backend.Advance(99);
  EXPECT_EQ(log.size(), 2u);
  backend.Advance(1);
  EXPECT_EQ(log.back(), "Two tick");
  app.Start([&] { one.Hide(); });
  log.clear();
  // Two intervals pass for both timers, and the ticks alternate because they come in order of
  // time, not screen by screen. The hidden screen ticks like the visible one.
  backend.Advance(200);
  EXPECT_EQ(log, (std::vector<std::string>{"One tick", "Two tick", "One tick", "Two tick"}));
  app.Start([&] { one.Unload(); });
  log.clear();
  backend.Advance(300);
  EXPECT_EQ(log, (std::vector<std::string>{"Two tick", "Two tick", "Two tick"}));
}

TEST_F(Toolkit, EventsArrivingDuringAHandlerQueueAndTicksCoalesce) {
  app.Start([&] { one.Show(); two.Show(); });
  one.onButton = [&] {
    // A long handler: three of each timer's intervals pass and the user clicks.
    backend.Advance(350);
    // The click is accepted while the other handler is still running, but its own handler waits in
    // the queue.
    EXPECT_TRUE(user.Click(two.Button));
    log.push_back("handler ends");
  };
  ASSERT_TRUE(user.Click(one.Button));
  // The ticks due at 100, 200 and 300 shrink to one waiting tick for each timer. They run ahead of
  // the click because they were queued before it, and all of them wait for "handler ends".
  EXPECT_EQ(log, (std::vector<std::string>{"One load, visible=no", "Two load, visible=no",
                                           "One click", "handler ends", "One tick", "Two tick",
                                           "Two click"}));
}

TEST_F(Toolkit, AQueuedEventIsCheckedAgainWhenItRuns) {
  app.Start([&] { one.Show(); two.Show(); });
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
  };
  const std::vector<Case> cases = {
      {"its screen was unloaded", [&] { two.Unload(); }},
      {"its button was disabled", [&] { two.Button.SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    one.onButton = [&] {
      // Accepted, because the button is still enabled and its screen loaded; what happens next
      // makes the event stale before its turn.
      EXPECT_TRUE(user.Click(two.Button));
      c.meanwhile();
    };
    ASSERT_TRUE(user.Click(one.Button));
    EXPECT_EQ(log, (std::vector<std::string>{"One click"}));
    // Loading from the design enables the button again for the next case. The load this logs is
    // cleared at the start of that case.
    app.Start([&] { two.Unload(); two.Show(); });
  }
}

TEST_F(Toolkit, OptionButtonsExcludeOthersInTheirContainerOnly) {
  app.Start([&] {
    one.Show();
    one.A.SetValue(true);
    // Set between A and B on purpose: if the whole form were one group, setting B would clear C as
    // well as A.
    one.C.SetValue(true);
    one.B.SetValue(true);
  });
  EXPECT_FALSE(peek(one.A).value);
  EXPECT_TRUE(peek(one.B).value);
  EXPECT_TRUE(peek(one.C).value) << "C lies in the frame, a group of its own";
}

TEST_F(Toolkit, DisabledButtonsTakeNoClickAndAccessKeysClick) {
  app.Start([&] { one.Show(); });
  // The key comes from the "&Go" caption, and a lower case letter matches it.
  EXPECT_TRUE(user.PressAlt(one, 'g'));
  EXPECT_EQ(log.back(), "One click");
  app.Start([&] { one.Button.SetEnabled(false); });
  log.clear();
  EXPECT_FALSE(user.Click(one.Button));
  EXPECT_FALSE(user.PressAlt(one, 'G'));
  EXPECT_TRUE(log.empty());
}

TEST_F(Toolkit, RefreshRepaintsALabelAtOnce) {
  one.onButton = [&] {
    one.Label.SetCaption("now");
    one.Label.Refresh();
    // Checked inside the handler, since a repaint that came only after it returned would be too
    // late for a label showing progress.
    EXPECT_EQ(backend.repaints, (std::vector<std::string>{"One.Label=now"}));
  };
  app.Start([&] { one.Show(); });
  ASSERT_TRUE(user.Click(one.Button));
}

TEST_F(Toolkit, DriveListChangeRaisesOnlyForAnotherLetter) {
  files.AddDrive('D', true, "DATA");
  int changes = 0;
  one.Drive1.onChange = [&] { ++changes; };
  app.Start([&] { one.Show(); });
  EXPECT_EQ(peek(one.Drive1).drive, "c:");
  EXPECT_EQ(peek(one.Drive1).entries.at(0).text, "c: [SYSTEM]");
  struct Case {
    std::string text;
    int changesAfter;
    std::string drive;
  };
  // The cases build on each other, and so does the count. Only the first letter of the text
  // matters: "c: [SYSTEM]" names the drive already chosen, "D" after "d:" changes nothing, and an
  // empty text is ignored.
  for (const Case& c : std::vector<Case>{{"C:\\", 0, "c:"}, {"c: [SYSTEM]", 0, "c:"}, {"d:", 1, "d:"},
                                         {"D", 1, "d:"}, {"", 1, "d:"}, {"c", 2, "c:"}}) {
    SCOPED_TRACE(c.text);
    int inside = -1;
    app.Start([&] {
      one.Drive1.SetDrive(c.text);
      // Taken inside the action, so that a change raised later from the queue would show as a
      // lower number here. The check after the run catches a second, late one.
      inside = changes;
    });
    EXPECT_EQ(inside, c.changesAfter) << "raised before the setter returns";
    EXPECT_EQ(changes, c.changesAfter);
    EXPECT_EQ(peek(one.Drive1).drive, c.drive);
  }
}

TEST_F(Toolkit, FolderListRaisesOnlyForAnotherExistingFolderAndRepeatsCostNothing) {
  files.AddFolder("C:\\Route\\Shapes");
  files.SetCurrentFolder("C:\\Setup");
  int changes = 0;
  one.Dir1.onChange = [&] { ++changes; };
  app.Start([&] { one.Show(); });
  EXPECT_EQ(peek(one.Dir1).path, "C:\\Setup");
  struct Case {
    std::string text;
    int changesAfter;
    std::string path;
  };
  // Another spelling of the open folder raises nothing and keeps the path as first shown. A
  // missing folder or a network share leaves both path and count alone, and a doubled separator is
  // reduced to one.
  for (const Case& c : std::vector<Case>{{"C:\\Route", 1, "C:\\Route"},
                                         {"c:\\ROUTE\\", 1, "C:\\Route"},
                                         {"C:\\Nowhere", 1, "C:\\Route"},
                                         {"\\\\server\\share", 1, "C:\\Route"},
                                         {"C:\\Route\\\\Shapes", 2, "C:\\Route\\Shapes"}}) {
    SCOPED_TRACE(c.text);
    app.Start([&] { one.Dir1.SetPath(c.text); });
    EXPECT_EQ(changes, c.changesAfter);
    EXPECT_EQ(peek(one.Dir1).path, c.path);
  }
  int lookups = files.folderLookups;
  app.Start([&] {
    // The same text as the last case, doubled separator included, so the repeat is recognised
    // although the path shown is spelled differently.
    for (int i = 0; i < 10; ++i) one.Dir1.SetPath("C:\\Route\\\\Shapes");
  });
  EXPECT_EQ(files.folderLookups, lookups) << "a repeated text touches the disk no more";
  // The open folder's chain of ancestors, then its subfolders.
  const auto& entries = peek(one.Dir1).entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "C:\\");
  EXPECT_EQ(entries[1].text, "Route");
  EXPECT_EQ(entries[2].text, "Shapes");
  EXPECT_TRUE(entries[2].open);
}

TEST_F(Toolkit, AProgressBarHoldsItsPositionWithinItsRangeAndStartsAgainFromTheDesign) {
  one.Bar.SetPosition(4);
  EXPECT_TRUE(one.IsLoaded()) << "touching it loads its screen";
  EXPECT_FALSE(one.IsVisible());
  struct Step {
    int max, position;  // max 0: left as it is
    int shownMax, shownPosition;
  };
  // The steps run on one bar, each starting from the last one's state. A maximum of -5 becomes 1,
  // the smallest range, and a position outside the range moves to its nearer end: -3 to 0, 11 to
  // 10.
  for (Step s : {Step{0, 7, 10, 7}, Step{0, -3, 10, 0}, Step{0, 11, 10, 10}, Step{4, 3, 4, 3},
                 Step{2, 2, 2, 2}, Step{-5, 1, 1, 1}, Step{20, 20, 20, 20}}) {
    // The maximum goes first: in the last step, position 20 set against the old maximum of 1 would
    // be cut to 1.
    if (s.max != 0) one.Bar.SetMax(s.max);
    one.Bar.SetPosition(s.position);
    EXPECT_EQ(peek(one.Bar).max, s.shownMax) << s.max << " " << s.position;
    EXPECT_EQ(peek(one.Bar).position, s.shownPosition) << s.max << " " << s.position;
  }
  one.Bar.SetMax(5);
  EXPECT_EQ(one.Bar.Position(), 5) << "a smaller range takes the position with it";
  one.Unload();
  // Position() loads the screen again, which is what puts the design's maximum of 10 back for the
  // peek that follows.
  EXPECT_EQ(one.Bar.Position(), 0);
  EXPECT_EQ(peek(one.Bar).max, 10);
}

}  // namespace
