// The Win32 backend mirrors the model into real windows and turns their input into model events.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OnScreen.h"
#include "core/win32/backend/Dpi.h"

namespace {

using onscreen::Text;
using tk::peek;
using win32::TwipsToPixels;

struct Probe : tk::Form {
  Probe(tk::Application& app, bool withCancel) : Form(app, "Probe"), withCancel(withCancel) {
    Go.onClick = [this] { log.push_back("Go"); };
    Stop.onClick = [this] { log.push_back("Stop"); };
    Drive1.onChange = [this] { log.push_back("drive " + Drive1.Drive()); };
    Dir1.onChange = [this] { log.push_back("folder " + Dir1.Path()); };
  }
  void Design() override {
    Form::Design({.caption = "Probe & Co", .icon = "logo", .clientWidth = 4800, .clientHeight = 3600});
    Path.Design({.rect = {120, 120, 3000, 255}, .caption = "C:\\R&D", .tabIndex = 0, .border = true});
    Name.Design({.rect = {120, 480, 3000, 285}, .text = "first", .tabIndex = 1});
    Go.Design({.rect = {120, 3000, 1215, 495}, .caption = "&Go", .tabIndex = 2, .isDefault = true});
    Stop.Design({.rect = {1440, 3000, 1215, 495}, .caption = "&Stop", .tabIndex = 3,
                 .isCancel = withCancel});
    Box.Design({.rect = {120, 840, 3000, 1200}, .caption = "Box", .tabIndex = 4});
    A.Design({.container = &Box, .rect = {120, 240, 1500, 300}, .caption = "A", .tabIndex = 5});
    B.Design({.container = &Box, .rect = {120, 600, 1500, 300}, .caption = "B", .tabIndex = 6});
    Drive1.Design({.rect = {3240, 120, 1440, 315}, .tabIndex = 7});
    Dir1.Design({.rect = {3240, 480, 1440, 1800}, .tabIndex = 8});
    Bar.Design({.rect = {120, 2400, 3000, 255}, .tabIndex = 9, .max = 8});
  }
  void OnLoad() override { A.SetValue(true); }

  tk::Label Path{*this, "Path"};
  tk::TextBox Name{*this, "Name"};
  tk::CommandButton Go{*this, "Go"};
  tk::CommandButton Stop{*this, "Stop"};
  tk::Frame Box{*this, "Box"};
  tk::OptionButton A{*this, "A"};
  tk::OptionButton B{*this, "B"};
  tk::DriveList Drive1{*this, "Drive1"};
  tk::FolderList Dir1{*this, "Dir1"};
  tk::ProgressBar Bar{*this, "Bar"};
  bool withCancel;
  std::vector<std::string> log;
};

std::string ListRow(HWND list, int row, bool combo) {
  wchar_t buffer[512] = {};
  SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(buffer));
  return win32::Narrow(buffer);
}

bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// One probe screen, shown through the real backend on an in-memory machine.
class Backend : public onscreen::OnScreen {
 protected:
  void SetUp() override {
    OnScreen::SetUp();
    files.AddDrive('D', true, "DATA");
    files.AddFolder("C:\\Setup\\Sub");
    files.SetCurrentFolder("C:\\Setup");
  }
  void Drop() override { probe.reset(); }
  Probe& Show(bool withCancel = true) {
    probe = std::make_unique<Probe>(*app, withCancel);
    app->Start([this] { probe->Show(); });
    backend->ProcessPendingMessages();
    return *probe;
  }

  std::unique_ptr<Probe> probe;
};

TEST(TwipsToPixels, RoundsLikeMulDivAt96And144Dpi) {
  struct Case {
    int twips, at96, at144;
  };
  for (Case c : {Case{0, 0, 0}, Case{15, 1, 2}, Case{7, 0, 1}, Case{1440, 96, 144}, Case{4860, 324, 486},
                 Case{1005, 67, 101}, Case{-15, -1, -2}}) {
    EXPECT_EQ(TwipsToPixels(c.twips, 96), c.at96) << c.twips;
    EXPECT_EQ(TwipsToPixels(c.twips, 144), c.at144) << c.twips;
    EXPECT_EQ(TwipsToPixels(c.twips, 144), MulDiv(c.twips, 144, 1440)) << c.twips;
  }
}

TEST_F(Backend, WindowsShowTheModelAsDesignedAndLoaded) {
  Probe& p = Show();
  HWND form = backend->WindowOf(p);
  ASSERT_TRUE(form) << "no window: the tests need an X display";
  EXPECT_TRUE(IsWindowVisible(form));
  EXPECT_EQ(Text(form), "Probe & Co");
  EXPECT_EQ(Text(Hwnd(p.Path)), "C:\\R&D");
  EXPECT_TRUE(GetWindowLongPtrW(Hwnd(p.Path), GWL_STYLE) & SS_NOPREFIX) << "a path shows its &";
  EXPECT_EQ(Text(Hwnd(p.Name)), "first");
  EXPECT_EQ(Text(Hwnd(p.Go)), "&Go");
  EXPECT_TRUE(GetWindowLongPtrW(Hwnd(p.Go), GWL_STYLE) & BS_DEFPUSHBUTTON);
  EXPECT_TRUE(Checked(Hwnd(p.A)));
  EXPECT_FALSE(Checked(Hwnd(p.B)));
  EXPECT_EQ(GetFocus(), Hwnd(p.Name)) << "the first control in tab order that takes focus";

  // Client size and places in pixels at the window's own DPI; a frame's
  // controls are placed from the frame's corner.
  int dpi = win32::WindowDpi(form);
  RECT client;
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, TwipsToPixels(4800, dpi));
  EXPECT_EQ(client.bottom, TwipsToPixels(3600, dpi));
  RECT b;
  GetWindowRect(Hwnd(p.B), &b);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&b), 2);
  EXPECT_EQ(b.left, TwipsToPixels(120 + 120, dpi));
  EXPECT_EQ(b.top, TwipsToPixels(840 + 600, dpi));
  EXPECT_EQ(b.right, TwipsToPixels(120 + 120 + 1500, dpi));

  // The lists show the model's rows and select its current value.
  HWND drives = Hwnd(p.Drive1);
  ASSERT_EQ(SendMessageW(drives, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ListRow(drives, 0, true), "c: [SYSTEM]");
  EXPECT_EQ(ListRow(drives, 1, true), "d: [DATA]");
  EXPECT_EQ(SendMessageW(drives, CB_GETCURSEL, 0, 0), 0);
  HWND folders = Hwnd(p.Dir1);
  ASSERT_EQ(SendMessageW(folders, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ListRow(folders, 0, false), "C:\\");
  EXPECT_EQ(ListRow(folders, 1, false), "Setup");
  EXPECT_EQ(ListRow(folders, 2, false), "Sub");
  EXPECT_EQ(SendMessageW(folders, LB_GETCURSEL, 0, 0), 1) << "the open folder";
}

TEST_F(Backend, NativeStateFollowsEveryChangeOfTheModel) {
  Probe& p = Show();
  Handler([&] {
    p.SetCaption("Renamed");
    p.Path.SetCaption("D:\\Q&A");
    p.Name.SetText("año ñ");
    p.Go.SetCaption("&Went");
    p.Go.SetEnabled(false);
    p.B.SetValue(true);
    p.Drive1.SetDrive("D:");
    p.Dir1.SetPath("C:\\Setup\\Sub");
  });
  EXPECT_EQ(Text(backend->WindowOf(p)), "Renamed");
  EXPECT_EQ(Text(Hwnd(p.Path)), "D:\\Q&A");
  EXPECT_EQ(Text(Hwnd(p.Name)), "año ñ");
  EXPECT_EQ(Text(Hwnd(p.Go)), "&Went");
  EXPECT_FALSE(IsWindowEnabled(Hwnd(p.Go)));
  EXPECT_FALSE(Checked(Hwnd(p.A)));
  EXPECT_TRUE(Checked(Hwnd(p.B)));
  EXPECT_TRUE(GetWindowLongPtrW(Hwnd(p.B), GWL_STYLE) & WS_TABSTOP) << "Tab lands on the chosen option";
  EXPECT_FALSE(GetWindowLongPtrW(Hwnd(p.A), GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(SendMessageW(Hwnd(p.Drive1), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(Hwnd(p.Dir1), LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(Hwnd(p.Dir1), LB_GETCURSEL, 0, 0), 2);

  Handler([&] { p.Go.SetEnabled(true); p.Hide(); });
  EXPECT_TRUE(IsWindowEnabled(Hwnd(p.Go)));
  EXPECT_FALSE(IsWindowVisible(backend->WindowOf(p)));
}

TEST_F(Backend, NativeInputBecomesModelEvents) {
  Probe& p = Show();
  // Typing: the whole new text, as UTF-8.
  SendMessageW(Hwnd(p.Name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Ruta ñ"));
  EXPECT_EQ(peek(p.Name).text, "Ruta ñ");
  // A click runs the handler; a disabled button's does not.
  SendMessageW(Hwnd(p.Go), BM_CLICK, 0, 0);
  EXPECT_EQ(p.log, (std::vector<std::string>{"Go"}));
  Handler([&] { p.Go.SetEnabled(false); });
  EnableWindow(Hwnd(p.Go), TRUE);  // even if the native button were usable, the model refuses
  SendMessageW(Hwnd(p.Go), BM_CLICK, 0, 0);
  EXPECT_EQ(p.log.size(), 1u);
  Handler([&] { p.Go.SetEnabled(true); });
  // Options select in the model, which clears the others of the frame.
  SendMessageW(Hwnd(p.B), BM_CLICK, 0, 0);
  EXPECT_TRUE(peek(p.B).value);
  EXPECT_FALSE(peek(p.A).value);
  // Esc and Enter press the cancel and the default button.
  SendMessageW(backend->WindowOf(p), WM_COMMAND, IDCANCEL, 0);
  SendMessageW(backend->WindowOf(p), WM_COMMAND, IDOK, 0);
  EXPECT_EQ(p.log, (std::vector<std::string>{"Go", "Stop", "Go"}));
}

TEST_F(Backend, ADriveCountsWhenChosenNotWhileArrowedOver) {
  Probe& p = Show();
  HWND drives = Hwnd(p.Drive1);
  HWND form = backend->WindowOf(p);
  // Moving the selection (as arrows in the closed list do) changes nothing yet.
  SendMessageW(drives, CB_SETCURSEL, 1, 0);
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(drives));
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Drive1).drive, "c:");
  // Leaving the list commits it, once.
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), CBN_KILLFOCUS),
               reinterpret_cast<LPARAM>(drives));
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), CBN_KILLFOCUS),
               reinterpret_cast<LPARAM>(drives));
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Drive1).drive, "d:");
  EXPECT_EQ(p.log, (std::vector<std::string>{"drive d:"}));
  // A drop-down closed with Esc goes back to the model's drive.
  SendMessageW(drives, CB_SETCURSEL, 0, 0);
  for (int code : {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP})
    SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), code), reinterpret_cast<LPARAM>(drives));
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Drive1).drive, "d:");
  EXPECT_EQ(SendMessageW(drives, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(Backend, AFolderOpensOnDoubleClickOrEnter) {
  Probe& p = Show();
  HWND folders = Hwnd(p.Dir1);
  SendMessageW(folders, LB_SETCURSEL, 2, 0);
  SendMessageW(backend->WindowOf(p), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(folders), LBN_DBLCLK),
               reinterpret_cast<LPARAM>(folders));
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Dir1).path, "C:\\Setup\\Sub");
  // Enter on a row not yet open opens it instead of pressing the default button.
  SendMessageW(folders, LB_SETCURSEL, 0, 0);
  SetFocus(folders);
  PostMessageW(folders, WM_KEYDOWN, VK_RETURN, 0);
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Dir1).path, "C:\\");
  EXPECT_EQ(p.log, (std::vector<std::string>{"folder C:\\Setup\\Sub", "folder C:\\"}));
}

// What a move to a 144 DPI monitor sends: everything is laid out again from twips.
TEST_F(Backend, ADpiChangeLaysOutFontsControlsAndTheWindowAgain) {
  Probe& p = Show();
  HWND form = backend->WindowOf(p);
  RECT suggested{10, 20, 500, 400};
  SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT client;
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, TwipsToPixels(4800, 144));
  EXPECT_EQ(client.bottom, TwipsToPixels(3600, 144));
  RECT b;
  GetWindowRect(Hwnd(p.B), &b);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&b), 2);
  EXPECT_EQ(b.left, TwipsToPixels(240, 144));
  EXPECT_EQ(b.bottom - b.top, TwipsToPixels(840 + 600 + 300, 144) - TwipsToPixels(840 + 600, 144));
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Hwnd(p.Go), WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -16) << "8 pt at 144 DPI";
  EXPECT_EQ(Text(Hwnd(p.Go)), "&Go") << "the controls are the same ones";
}

TEST_F(Backend, TheCloseBoxAsksTheModelAndEscClosesNothing) {
  Probe& p = Show(/*withCancel=*/false);
  HWND form = backend->WindowOf(p);
  SendMessageW(form, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(p.IsLoaded()) << "Esc on a screen with no cancel button";
  EXPECT_TRUE(p.log.empty());
  SendMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_FALSE(p.IsLoaded()) << "the form's default close unloads it";
  EXPECT_TRUE(app->Ended());
  backend->ProcessPendingMessages();
  EXPECT_FALSE(IsWindow(form)) << "destroyed once its message was handled";
  EXPECT_EQ(backend->RunMessageLoop(), 0) << "a run that ended returns at once";
}

TEST_F(Backend, AProgressBarIsTheNativeOneAndFollowsTheModel) {
  INITCOMMONCONTROLSEX progress{sizeof progress, ICC_PROGRESS_CLASS};  // as Setup.exe's start does
  InitCommonControlsEx(&progress);
  Probe& p = Show();
  HWND bar = Hwnd(p.Bar);
  ASSERT_TRUE(bar) << "no window: the tests need an X display";
  wchar_t cls[32] = {};
  GetClassNameW(bar, cls, 32);
  EXPECT_STREQ(cls, PROGRESS_CLASSW);
  auto range = [&] { return SendMessageW(bar, PBM_GETRANGE, FALSE, 0); };
  auto position = [&] { return SendMessageW(bar, PBM_GETPOS, 0, 0); };
  EXPECT_EQ(range(), 8);
  EXPECT_EQ(position(), 0);
  Handler([&] { p.Bar.SetPosition(3); });
  EXPECT_EQ(position(), 3);
  Handler([&] { p.Bar.SetMax(2); });
  EXPECT_EQ(range(), 2);
  EXPECT_EQ(position(), 2);
}

// What a message box shows, read from another thread while it is up, then closed with OK.
struct MessageSeen {
  RECT box{};
  std::wstring text;
};

MessageSeen CloseMessageOf(DWORD thread) {
  MessageSeen seen;
  for (int tries = 0; tries < 500; ++tries) {
    HWND box = nullptr;
    EnumThreadWindows(thread, [](HWND w, LPARAM found) {
      wchar_t cls[16] = {};
      GetClassNameW(w, cls, 16);
      if (std::wstring(cls) != L"#32770" || !IsWindowVisible(w)) return TRUE;
      *reinterpret_cast<HWND*>(found) = w;
      return FALSE;
    }, reinterpret_cast<LPARAM>(&box));
    if (box) {
      GetWindowRect(box, &seen.box);
      seen.text = win32::Widen(Text(GetDlgItem(box, 0xFFFF)));  // the message's own static text
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return seen;
    }
    Sleep(10);
  }
  return seen;
}

TEST_F(Backend, AMessageWithAPathLongerThanTheScreenFitsItsWorkAreaAndKeepsEveryCharacter) {
  Probe& p = Show();
  // No space in it where the box could wrap the line by itself.
  std::string route = "C:\\Rutas";
  while (route.size() < 300) route += "\\Una_carpeta_de_rutas_con_un_nombre_muy_largo";
  const std::string text = "No se pudo copiar el archivo en " + route + "\\Shapes\\Sorvane6y.s: Acceso denegado.";
  MessageSeen seen;
  std::thread person([&, thread = GetCurrentThreadId()] { seen = CloseMessageOf(thread); });
  Handler([&] { backend->ShowMessage(p, "Probe", text, tk::MessageIcon::Error); });
  person.join();
  ASSERT_FALSE(seen.text.empty()) << "no message box came up";

  RECT work = win32::WorkArea(MonitorFromRect(&seen.box, MONITOR_DEFAULTTONEAREST));
  EXPECT_GE(seen.box.left, work.left);
  EXPECT_LE(seen.box.right, work.right) << "the box is " << seen.box.right - seen.box.left << " pixels wide";
  std::wstring whole = seen.text;
  std::erase(whole, L'\n');
  EXPECT_EQ(whole, win32::Widen(text)) << "the breaks only add line ends";
  EXPECT_NE(seen.text.find(L"\\\n"), std::wstring::npos) << "broken after a separator";
  // No line wider than 60 % of the work area, in the message font.
  LOGFONTW lf = win32::MessageFont(win32::WindowDpi(backend->WindowOf(p)));
  win32::GdiObject<HFONT> font(CreateFontIndirectW(&lf));
  win32::WindowDc dc(nullptr);
  win32::ScopedSelect select(dc.Get(), font.Get());
  for (std::size_t start = 0; start <= seen.text.size();) {
    std::size_t end = std::min(seen.text.find(L'\n', start), seen.text.size());
    SIZE size{};
    GetTextExtentPoint32W(dc.Get(), seen.text.data() + start, static_cast<int>(end - start), &size);
    EXPECT_LE(size.cx, (work.right - work.left) * 6 / 10) << win32::Narrow(seen.text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace
