// Every screen of the wizard and the /SILENT window as real windows, and how their captions are measured there.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OnScreen.h"
#include "core/win32/Handles.h"
#include "core/win32/backend/Dpi.h"
#include "screens/FrmProgreso.h"
#include "wizard/Wizard.h"

namespace onscreen {

inline bool OneLineCaption(const tk::Control& c) {
  switch (c.GetKind()) {
    case tk::Kind::Label: return !tk::peek(c).multiLine;
    case tk::Kind::CommandButton:
    case tk::Kind::OptionButton:
    case tk::Kind::Frame: return true;
    default: return false;
  }
}

// The control's caption as DrawText lays it out in the control's own font:
// on one line, or broken into lines `width` pixels wide.
inline SIZE CaptionExtent(const tk::Control& c, HWND hwnd, UINT flags, int width = 0) {
  std::wstring text = win32::Widen(tk::peek(c).caption);
  win32::WindowDc dc(hwnd);
  win32::ScopedSelect font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  RECT r{0, 0, width, 0};
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The caption's width in the control's own font, and the width the control
// draws it in: its client area less what Wine's controls draw beside the text
// (a push button's edges and margins, the round box of an option, a frame's indent).
struct Room {
  int text = 0, room = 0;
};

inline Room Measure(const tk::Control& c, HWND hwnd) {
  UINT flags = DT_SINGLELINE | (c.GetKind() == tk::Kind::Label ? DT_NOPREFIX : 0);
  RECT client;
  GetClientRect(hwnd, &client);
  Room m{CaptionExtent(c, hwnd, flags).cx, client.right};
  switch (c.GetKind()) {
    case tk::Kind::CommandButton:
      m.room -= 2 * (2 + 1) + ((GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? 2 : 0);
      break;
    case tk::Kind::OptionButton: {
      win32::WindowDc dc(hwnd);
      win32::ScopedSelect font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
      int zero = 0;
      GetCharWidthW(dc.Get(), L'0', L'0', &zero);
      m.room -= 12 * win32::WindowDpi(hwnd) / 96 + 1 + zero / 2 + 2;
      break;
    }
    case tk::Kind::Frame:
      m.room -= 2 * (7 + 1);
      break;
    default:
      break;
  }
  return m;
}

// Where the design puts a control, in pixels of the form's client area at `dpi`.
inline RECT Designed(const tk::Control& c, int dpi) {
  const tk::ControlState& s = tk::peek(c);
  int x = s.rect.left, y = s.rect.top;
  for (const tk::Frame* f = s.container; f; f = tk::peek(*f).container) {
    x += tk::peek(*f).rect.left;
    y += tk::peek(*f).rect.top;
  }
  return RECT{win32::TwipsToPixels(x, dpi), win32::TwipsToPixels(y, dpi),
              win32::TwipsToPixels(x + s.rect.width, dpi), win32::TwipsToPixels(y + s.rect.height, dpi)};
}

inline bool Holds(const tk::Control& frame, const tk::Control& c) {
  for (const tk::Frame* f = tk::peek(c).container; f; f = tk::peek(*f).container)
    if (f == &frame) return true;
  return false;
}

inline bool Meets(const RECT& a, const RECT& b) {
  RECT both;
  return IntersectRect(&both, &a, &b) != 0;
}

// The labels that show what the run fills in: a path ends in an ellipsis there.
inline const std::set<std::string> kDataLabels{"FrmInstalador.lbldest", "FrmInstalador.lblorigen",
                                               "Frmbuscar.lblruta", "Frmidioma.Label1",
                                               "FrmProgreso.lblarchivo"};

// The wizard in one language (Spanish, English), every screen shown as the run
// shows it, and the /SILENT window of a run in that language.
class EveryScreen : public OnScreen, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    OnScreen::SetUp();
    files.AddFile("C:\\Setup\\Licence_es.lic", "Licencia\r\n");
    files.AddFile("C:\\Setup\\Licence_en.lic", "Licence\r\n");
    wizard = std::make_unique<wiz::Wizard>(*app, files);
    wiz::SilentInstall run;
    run.route = "C:\\Rutas\\Ruta de ejemplo";
    run.language = GetParam() ? flow::Language::English : flow::Language::Spanish;
    run.showFailure = false;
    progress = std::make_unique<wiz::FrmProgreso>(*app, files, run);
  }
  void Drop() override {
    progress.reset();
    wizard.reset();
  }

  std::vector<tk::Form*> Screens() {
    wiz::Wizard& w = *wizard;
    return {&w.FrmInicio, &w.Frmidioma, &w.FrmLicencia, &w.FrmInstalador, &w.Frmbuscar, &w.FrmFin,
            progress.get()};
  }
  std::string Language() const { return GetParam() ? "in English" : "in Spanish"; }

  bool ShowEveryScreen() {
    wiz::Wizard& w = *wizard;
    app->Start([&] {
      w.Frmidioma.Show();
      if (GetParam()) w.Frmidioma.O2.SetValue(true);
    });
    // The language screen's timer writes the code that the later screens read.
    const std::string code = GetParam() ? "1" : "0";
    if (!PumpUntil([&] { return tk::peek(w.Frmidioma.Label1).caption == code; })) return false;
    Handler([&] {
      for (tk::Form* f : Screens())
        if (f != progress.get()) f->Show();
    });
    // Shown last and never pumped after: its timer would run the install to its end.
    app->Start([&] { progress->Show(); }, "test");
    return true;
  }
  // What a move to a monitor of another DPI sends.
  void MoveTo(int newDpi) {
    for (tk::Form* f : Screens()) {
      HWND window = backend->WindowOf(*f);
      RECT r;
      GetWindowRect(window, &r);
      SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi), reinterpret_cast<LPARAM>(&r));
    }
    dpi = newDpi;
  }
  // Runs `check` on every screen at 96 DPI, at 144, and at 96 again.
  template <class Check>
  void OnEveryScreenAtEachDpi(Check check) {
    for (int at : {96, 144, 96}) {
      if (at != dpi) MoveTo(at);
      for (tk::Form* f : Screens()) check(*f, Language() + " at " + std::to_string(at) + " DPI");
    }
  }

  std::unique_ptr<wiz::Wizard> wizard;
  std::unique_ptr<wiz::FrmProgreso> progress;
  int dpi = 96;
};

inline std::string LanguageName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "English" : "Spanish";
}

}  // namespace onscreen
