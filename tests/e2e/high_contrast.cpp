// The wizard as Setup.exe runs it, but with high contrast on and a black high-contrast palette, for the README's picture.
//
// Wine never turns high contrast on by itself, so this program does what the
// system would: the backend is told high contrast is on, and the system colours
// are those of Windows' "High Contrast Black" theme until the program ends. The
// visual style, which gives way to them on such a desktop, is turned off by the
// script that starts this program (screenshots.py), for its session only. The
// wizard runs from its first screen until that script ends it.
#include <windows.h>
#include <commctrl.h>

#include <iterator>
#include <utility>

#include "core/win32/Hardening.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/backend/Gdi.h"
#include "core/win32/files/Win32Files.h"
#include "wizard/Wizard.h"

namespace {

// "High Contrast Black" of Windows 8 to 11, by the colours its settings name: white text
// (#FFFFFF) on a black background (#000000), hyperlinks yellow (#FFFF00), disabled text
// green (#3FF23F), selected text black on cyan (#1AEBFF), button text white on black.
// The other parts follow them: edges and frames white, title bars black with white text
// (green on an inactive window), menus and tooltips as the window.
constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kCyan = RGB(26, 235, 255),
                   kYellow = RGB(255, 255, 0), kGreen = RGB(63, 242, 63);
constexpr std::pair<int, COLORREF> kHighContrastBlack[] = {
    {COLOR_WINDOW, kBlack},
    {COLOR_WINDOWTEXT, kWhite},
    {COLOR_WINDOWFRAME, kWhite},
    {COLOR_BTNFACE, kBlack},
    {COLOR_BTNTEXT, kWhite},
    {COLOR_BTNHIGHLIGHT, kWhite},
    {COLOR_3DLIGHT, kWhite},
    {COLOR_BTNSHADOW, kWhite},
    {COLOR_3DDKSHADOW, kWhite},
    {COLOR_HIGHLIGHT, kCyan},
    {COLOR_HIGHLIGHTTEXT, kBlack},
    {COLOR_HOTLIGHT, kYellow},
    {COLOR_GRAYTEXT, kGreen},
    {COLOR_ACTIVECAPTION, kBlack},
    {COLOR_GRADIENTACTIVECAPTION, kBlack},
    {COLOR_CAPTIONTEXT, kWhite},
    {COLOR_INACTIVECAPTION, kBlack},
    {COLOR_GRADIENTINACTIVECAPTION, kBlack},
    {COLOR_INACTIVECAPTIONTEXT, kGreen},
    {COLOR_ACTIVEBORDER, kBlack},
    {COLOR_INACTIVEBORDER, kBlack},
    {COLOR_SCROLLBAR, kBlack},
    {COLOR_MENU, kBlack},
    {COLOR_MENUBAR, kBlack},
    {COLOR_MENUTEXT, kWhite},
    {COLOR_MENUHILIGHT, kCyan},
    {COLOR_INFOBK, kBlack},
    {COLOR_INFOTEXT, kWhite},
    {COLOR_APPWORKSPACE, kBlack},
};
constexpr int kColours = static_cast<int>(std::size(kHighContrastBlack));

// The palette's system colours while this lives; the ones it replaced come back when it ends.
class Palette {
 public:
  Palette() {
    for (int i = 0; i < kColours; ++i) {
      indices_[i] = kHighContrastBlack[i].first;
      before_[i] = GetSysColor(indices_[i]);
      wanted_[i] = kHighContrastBlack[i].second;
    }
    SetSysColors(kColours, indices_, wanted_);
  }
  Palette(const Palette&) = delete;
  Palette& operator=(const Palette&) = delete;
  ~Palette() { SetSysColors(kColours, indices_, before_); }

 private:
  INT indices_[kColours];
  COLORREF before_[kColours], wanted_[kColours];
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  win32::HardenProcess();
  win32::OverrideHighContrast(true);
  Palette palette;

  // The toolkit and the wizard, made and started as Setup.exe makes and starts them.
  win32::Backend backend;
  win32::Win32Files files;
  tk::Application app{backend, files};
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  backend.Attach(app);
  wiz::Wizard w(app, files);
  wiz::StartRun(w);
  backend.RunMessageLoop();
  return app.ExitCode();
}
