// What holds for the layout of every screen and the /SILENT window, in both languages and at 96 and 144 DPI.
// That every one-line caption fits its control is the Captions suite's, over the same windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EveryScreen.h"

namespace {

using namespace onscreen;
using tk::peek;

std::string Pixels(const RECT& r) {
  std::ostringstream out;
  out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return out.str();
}

bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The banner's title runs under the edge of its picture, as the welcome and finish screens are designed.
const std::set<std::pair<std::string, std::string>> kDesignedOverlaps{
    {"FrmInicio.Label2", "FrmInicio.Picture2"}, {"FrmFin.Label2", "FrmFin.Picture2"}};

bool DesignedToOverlap(const tk::Control& a, const tk::Control& b) {
  return kDesignedOverlaps.count({a.FullName(), b.FullName()}) > 0 ||
         kDesignedOverlaps.count({b.FullName(), a.FullName()}) > 0;
}

struct Placed {
  const tk::Control* control;
  RECT place;
  bool visible;
};

class Layout : public EveryScreen {
 protected:
  // Every control of the form where it is now, in the form's client area: a
  // window where the backend put it, a line where it is drawn.
  std::vector<Placed> Places(const tk::Form& form) {
    HWND window = backend->WindowOf(form);
    std::vector<Placed> out;
    for (const tk::Control* c : form.Controls()) {
      if (c->GetKind() == tk::Kind::Line) {
        out.push_back({c, LinePlace(*c), peek(*c).visible});
      } else if (HWND hwnd = backend->WindowOf(*c)) {
        out.push_back({c, PlaceIn(window, hwnd), IsWindowVisible(hwnd) != 0});
      }
    }
    return out;
  }
  // A line one pixel wide at 96 DPI from one end to the other, both ends drawn.
  RECT LinePlace(const tk::Control& line) {
    const tk::ControlState& s = peek(line);
    int dx = 0, dy = 0;
    for (const tk::Frame* f = s.container; f; f = peek(*f).container) {
      dx += peek(*f).rect.left;
      dy += peek(*f).rect.top;
    }
    auto px = [&](int twips) { return win32::TwipsToPixels(twips, dpi); };
    const int width = std::max(1, win32::Scale(1, dpi));
    return RECT{px(std::min(s.from.x, s.to.x) + dx), px(std::min(s.from.y, s.to.y) + dy),
                px(std::max(s.from.x, s.to.x) + dx) + width, px(std::max(s.from.y, s.to.y) + dy) + width};
  }
  RECT Client(const tk::Form& form) {
    RECT client;
    GetClientRect(backend->WindowOf(form), &client);
    return client;
  }
};

TEST_P(Layout, EveryControlIsInsideItsFormAndTheFrameThatHoldsIt) {
  ASSERT_TRUE(ShowEveryScreen());
  OnEveryScreenAtEachDpi([&](const tk::Form& form, const std::string& where) {
    ASSERT_TRUE(backend->WindowOf(form)) << "no window: the tests need an X display";
    const RECT client = Client(form);
    const std::vector<Placed> places = Places(form);
    for (const Placed& p : places) {
      const std::string name = p.control->FullName() + " at " + Pixels(p.place) + " " + where;
      EXPECT_TRUE(Within(p.place, client)) << name << ": outside the client area " << Pixels(client);
      const tk::Frame* frame = peek(*p.control).container;
      if (!frame) continue;
      auto holder = std::find_if(places.begin(), places.end(), [&](const Placed& h) { return h.control == frame; });
      ASSERT_NE(holder, places.end()) << name << ": its frame has no window";
      EXPECT_TRUE(Within(p.place, holder->place))
          << name << ": outside " << frame->FullName() << " at " << Pixels(holder->place);
    }
  });
}

TEST_P(Layout, NoTwoVisibleControlsOverlapButAFrameAndWhatItHoldsAndTheBanner) {
  ASSERT_TRUE(ShowEveryScreen());
  int bannersSeen = 0;
  OnEveryScreenAtEachDpi([&](const tk::Form& form, const std::string& where) {
    const std::vector<Placed> places = Places(form);
    for (auto a = places.begin(); a != places.end(); ++a) {
      for (auto b = a + 1; b != places.end(); ++b) {
        if (!a->visible || !b->visible) continue;
        const tk::Control &ca = *a->control, &cb = *b->control;
        if (Holds(ca, cb) || Holds(cb, ca)) continue;
        RECT both;
        if (!IntersectRect(&both, &a->place, &b->place)) continue;
        const std::string pair = ca.FullName() + " at " + Pixels(a->place) + " and " + cb.FullName() + " at " +
                                 Pixels(b->place) + " " + where;
        if (DesignedToOverlap(ca, cb)) {
          // Only as far as the design has them overlap, never wider for a caption or a picture.
          const RECT da = Designed(ca, dpi), db = Designed(cb, dpi);
          RECT designed;
          IntersectRect(&designed, &da, &db);
          EXPECT_TRUE(Within(both, designed)) << pair << " overlap at " << Pixels(both) << ", designed "
                                              << Pixels(designed);
          ++bannersSeen;
          continue;
        }
        ADD_FAILURE() << pair << " overlap at " << Pixels(both);
      }
    }
  });
  EXPECT_EQ(bannersSeen, 2 * 3) << "the welcome and finish banners, at each of the three DPI steps";
}

// A caption of several lines is laid out as the label draws it: broken at
// spaces within the label's width, with tabs expanded and "&" shown as it is.
TEST_P(Layout, EveryCaptionOfSeveralLinesFitsItsLabel) {
  ASSERT_TRUE(ShowEveryScreen());
  int seen = 0;
  OnEveryScreenAtEachDpi([&](const tk::Form& form, const std::string& where) {
    for (const tk::Control* c : form.Controls()) {
      HWND hwnd = backend->WindowOf(*c);
      if (!hwnd || c->GetKind() != tk::Kind::Label || OneLineCaption(*c) || !IsWindowVisible(hwnd)) continue;
      ++seen;
      RECT client;
      GetClientRect(hwnd, &client);
      const SIZE text = CaptionExtent(*c, hwnd, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX, client.right);
      const std::string name = c->FullName() + " " + where + ": the text takes " + std::to_string(text.cx) +
                               " x " + std::to_string(text.cy) + " px in " + std::to_string(client.right) +
                               " x " + std::to_string(client.bottom);
      EXPECT_LE(text.cx, client.right) << name << ", a word is wider than the label";
      EXPECT_LE(text.cy, client.bottom) << name << ", its last lines are cut";
    }
  });
  EXPECT_GE(seen, 2 * 3) << "the welcome and finish texts, at each of the three DPI steps";
}

TEST_P(Layout, TabIndicesAreUniqueWithinEveryForm) {
  ASSERT_TRUE(ShowEveryScreen());
  for (tk::Form* form : Screens()) {
    std::map<int, std::string> taken;
    for (const tk::Control* c : form->Controls()) {
      if (c->GetKind() == tk::Kind::Line || c->GetKind() == tk::Kind::Timer) continue;  // never tabbed to
      const int index = peek(*c).tabIndex;
      EXPECT_GE(index, 0) << c->FullName() << " has no tab index";
      auto [at, isNew] = taken.emplace(index, c->FullName());
      EXPECT_TRUE(isNew) << c->FullName() << " and " << at->second << " share tab index " << index;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, Layout, ::testing::Values(false, true), LanguageName);

}  // namespace
