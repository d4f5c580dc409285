// One-line captions fit their native controls, whatever face the system draws them in.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "EveryScreen.h"

namespace {

using namespace onscreen;
using tk::peek;

// Every screen's captions, measured as the native controls draw them.
class Captions : public onscreen::EveryScreen {
 protected:
  // Every caption of the form fits; none covers a control it did not meet as designed,
  // and none leaves the frame that holds it or the form.
  void ExpectFits(const tk::Form& form, const std::string& where) {
    // Every rectangle below is measured from this window, so the form needs a real one before
    // anything else can be compared.
    HWND window = backend->WindowOf(form);
    ASSERT_TRUE(window) << "no window: the tests need an X display";
    RECT client;
    GetClientRect(window, &client);
    for (const tk::Control* c : form.Controls()) {
      HWND hwnd = backend->WindowOf(*c);
      if (!hwnd || !OneLineCaption(*c)) continue;
      const std::string name = c->FullName() + " \"" + peek(*c).caption + "\" " + where;
      const bool data = kDataLabels.count(c->FullName()) > 0;
      // The style has to agree both ways: a label listed in kDataLabels must shorten its text as a
      // path, and an unlisted one must not, since an ellipsis there would hide part of a caption.
      if (c->GetKind() == tk::Kind::Label) {
        EXPECT_EQ((GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_ELLIPSISMASK) == SS_PATHELLIPSIS, data) << name;
      }
      // A data label may hold more text than its box, so its checks end here. Hidden controls stop
      // here too, but after the style check, which does not depend on visibility.
      if (data || !IsWindowVisible(hwnd) || peek(*c).caption.empty()) continue;
      Room m = Measure(*c, hwnd);
      EXPECT_LE(m.text, m.room) << name << ": the caption is cut";
      RECT place = PlaceIn(window, hwnd);
      RECT bounds = client;
      // A control inside a frame is held to that frame, any other to the form's client area. Only
      // the left and right edges are compared.
      if (const tk::Frame* frame = peek(*c).container) bounds = PlaceIn(window, backend->WindowOf(*frame));
      EXPECT_TRUE(place.left >= bounds.left && place.right <= bounds.right) << name << ": out of its container";
      for (const tk::Control* o : form.Controls()) {
        HWND other = backend->WindowOf(*o);
        // A frame and what it holds overlap by nature, so holding in either direction does not
        // count as covering.
        if (o == c || !other || !IsWindowVisible(other) || Holds(*o, *c) || Holds(*c, *o)) continue;
        // Pairs that already meet in the design at this dpi are let through; what fails is an
        // overlap the design does not have.
        if (Meets(Designed(*c, dpi), Designed(*o, dpi))) continue;
        EXPECT_FALSE(Meets(place, PlaceIn(window, other))) << name << " covers " << o->FullName();
      }
    }
  }
};

TEST_P(Captions, EveryOneLineCaptionOfEveryScreenFitsAt96And144Dpi) {
  ASSERT_TRUE(ShowEveryScreen());
  OnEveryScreenAtEachDpi([&](const tk::Form& f, const std::string& where) { ExpectFits(f, where); });
}

INSTANTIATE_TEST_SUITE_P(Languages, Captions, ::testing::Values(false, true), onscreen::LanguageName);

// A strip of controls whose captions a handler changes.
struct Strip : tk::Form {
  explicit Strip(tk::Application& app) : Form(app, "Strip") {}
  void Design() override {
    Form::Design({.caption = "Strip", .clientWidth = 4800, .clientHeight = 3600});
    // Name ends at 120 + 600 = 720 and Box begins at 2400 in the same row, so the label has 1680
    // units to grow into before it meets its neighbour.
    Name.Design({.rect = {120, 120, 600, 255}, .caption = "Name", .tabIndex = 0});
    Box.Design({.rect = {2400, 120, 2000, 285}, .tabIndex = 1});
    Title.Design({.rect = {1800, 600, 1200, 255}, .caption = "T", .tabIndex = 2, .align = tk::Align::Center});
    Group.Design({.rect = {120, 1080, 2400, 1200}, .caption = "G", .tabIndex = 3});
    Pick.Design({.container = &Group, .rect = {120, 300, 900, 300}, .caption = "P", .tabIndex = 4});
    Path.Design({.rect = {120, 2520, 1200, 255}, .tabIndex = 5, .border = true});
  }
  tk::Label Name{*this, "Name"};
  tk::TextBox Box{*this, "Box"};
  tk::Label Title{*this, "Title"};
  tk::Frame Group{*this, "Group"};
  tk::OptionButton Pick{*this, "Pick"};
  tk::Label Path{*this, "Path"};
};

class ChangingCaptions : public onscreen::OnScreen {
 protected:
  // The strip is built on app and shown through backend, so the base's SetUp has to come first.
  void SetUp() override {
    OnScreen::SetUp();
    strip = std::make_unique<Strip>(*app);
    app->Start([this] { strip->Show(); });
    // The pending messages are handled here, so a test starts measuring after the window has had
    // its first ones.
    backend->ProcessPendingMessages();
  }
  void Drop() override { strip.reset(); }
  RECT Place(const tk::Control& c) { return PlaceIn(backend->WindowOf(*strip), Hwnd(c)); }
  bool Fits(const tk::Control& c) {
    Room m = Measure(c, Hwnd(c));
    return m.text <= m.room;
  }
  std::unique_ptr<Strip> strip;
};

TEST_F(ChangingCaptions, ACaptionWidensItsWindowAsFarAsItsNeighbourAndGivesTheRoomBack) {
  Strip& s = *strip;
  ASSERT_TRUE(Hwnd(s.Name)) << "no window: the tests need an X display";
  const RECT designed = Place(s.Name);
  const RECT box = Place(s.Box);
  Handler([&] { s.Name.SetCaption("A longer name"); });
  RECT wide = Place(s.Name);
  EXPECT_TRUE(Fits(s.Name));
  EXPECT_EQ(wide.left, designed.left) << "a left-aligned caption grows to the right";
  EXPECT_GT(wide.right, designed.right);

  // Up to the box beside it, and past it once the box is hidden.
  const std::string longest = "A name longer than the room up to the box";
  // This caption needs more than the gap, so both things hold at once: the label stops short of
  // the box and its text is still cut.
  Handler([&] { s.Name.SetCaption(longest); });
  EXPECT_LT(Place(s.Name).right, box.left) << "it never covers the box";
  EXPECT_FALSE(Fits(s.Name));
  // The flag is written straight into the control's state, so Notify has to follow to announce the
  // change. The label's own caption is not touched; it must react to its neighbour alone.
  Handler([&] { s.Box.MutableState().visible = false; s.Box.Notify(tk::Prop::Visible); });
  EXPECT_TRUE(Fits(s.Name));
  EXPECT_GT(Place(s.Name).right, box.left);
  Handler([&] { s.Box.MutableState().visible = true; s.Box.Notify(tk::Prop::Visible); });
  EXPECT_LT(Place(s.Name).right, box.left) << "the box shown again takes its room back";

  Handler([&] { s.Name.SetCaption("Name"); });
  RECT back = Place(s.Name);
  EXPECT_TRUE(EqualRect(&back, &designed)) << "a short caption has its designed box again";
  // Widening belongs to the native window only. Were the wider size written back to the model, the
  // designed width of 600 would be lost and the label could not return to it.
  EXPECT_EQ(peek(s.Name).rect.width, 600) << "the model keeps the design";
}

TEST_F(ChangingCaptions, ACentredCaptionGrowsAboutItsCentreAndAFramesCaptionWithinTheForm) {
  Strip& s = *strip;
  ASSERT_TRUE(Hwnd(s.Title)) << "no window: the tests need an X display";
  const RECT designed = Place(s.Title);
  Handler([&] {
    s.Title.SetCaption("A centred title of some length");
    s.Group.SetCaption("A frame whose caption is longer than the frame");
    s.Pick.SetCaption("An option longer than its own box");
  });
  RECT title = Place(s.Title);
  EXPECT_TRUE(Fits(s.Title));
  EXPECT_LT(title.left, designed.left);
  // The sum of the edges is twice the centre, so a difference of 1 is half a pixel, which an odd
  // change of width cannot avoid: 100 to 150 sums to 250, and 90 to 161 to 251.
  EXPECT_LE(std::abs((title.left + title.right) - (designed.left + designed.right)), 1);
  EXPECT_TRUE(Fits(s.Group));
  EXPECT_TRUE(Fits(s.Pick));
  // The frame has been widened by its own caption as well, so the option is held against the
  // frame's present place, not the designed one.
  RECT group = Place(s.Group), pick = Place(s.Pick);
  EXPECT_TRUE(pick.left >= group.left && pick.right <= group.right) << "the option stays in its frame";
}

TEST_F(ChangingCaptions, ALabelShowingDataKeepsItsBoxAndEndsInAnEllipsis) {
  Strip& s = *strip;
  ASSERT_TRUE(Hwnd(s.Path)) << "no window: the tests need an X display";
  const RECT designed = Place(s.Path);
  // The text is far longer than the box, yet all four edges must stay: a path is shortened by the
  // label's style instead of by growing.
  Handler([&] { s.Path.SetCaption("C:\\Routes\\A route with a long name\\Shapes\\Sorvane6y.s"); });
  RECT now = Place(s.Path);
  EXPECT_TRUE(EqualRect(&now, &designed));
  EXPECT_EQ(GetWindowLongPtrW(Hwnd(s.Path), GWL_STYLE) & SS_ELLIPSISMASK, SS_PATHELLIPSIS);
}

}  // namespace
