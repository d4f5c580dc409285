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
#include "core/win32/backend/Gdi.h"

namespace {

using onscreen::Text;
using tk::peek;
using win32::TwipsToPixels;

// A form with a label, a text box, buttons, options in a frame, lists and a progress bar. Its
// handlers append to `log`, so a test can check which events reached the model, in what order and
// how often.
struct Probe : tk::Form {
  Probe(tk::Application& app, bool withCancel) : Form(app, "Probe"), withCancel(withCancel) {
    Go.onClick = [this] { log.push_back("Go"); };
    Stop.onClick = [this] { log.push_back("Stop"); };
    Drive1.onChange = [this] { log.push_back("drive " + Drive1.Drive()); };
    Dir1.onChange = [this] { log.push_back("folder " + Dir1.Path()); };
  }
  void Design() override {
    // Sizes are in twips, 1440 to the inch, so this client area of 4800 by 3600 is 320 by 240
    // pixels at 96 DPI.
    Form::Design({.caption = "Probe & Co", .icon = "logo", .clientWidth = 4800, .clientHeight = 3600});
    // This holds tab index 0, yet a label takes no focus, so the first focus goes to Name at index
    // 1. The "&" in the caption is there to show whether the window treats it as a shortcut mark.
    Path.Design({.rect = {120, 120, 3000, 255}, .caption = "C:\\R&D", .tabIndex = 0, .border = true});
    Name.Design({.rect = {120, 480, 3000, 285}, .text = "first", .tabIndex = 1});
    Go.Design({.rect = {120, 3000, 1215, 495}, .caption = "&Go", .tabIndex = 2, .isDefault = true});
    // Without `withCancel` the form has no cancel button, which is what the test of Esc needs.
    Stop.Design({.rect = {1440, 3000, 1215, 495}, .caption = "&Stop", .tabIndex = 3,
                 .isCancel = withCancel});
    Box.Design({.rect = {120, 840, 3000, 1200}, .caption = "Box", .tabIndex = 4});
    // A rect inside a container counts from the container's corner: A lies at 120 + 120 = 240
    // twips from the form's left edge.
    A.Design({.container = &Box, .rect = {120, 240, 1500, 300}, .caption = "A", .tabIndex = 5});
    B.Design({.container = &Box, .rect = {120, 600, 1500, 300}, .caption = "B", .tabIndex = 6});
    Drive1.Design({.rect = {3240, 120, 1440, 315}, .tabIndex = 7});
    Dir1.Design({.rect = {3240, 480, 1440, 1800}, .tabIndex = 8});
    Bar.Design({.rect = {120, 2400, 3000, 255}, .tabIndex = 9, .max = 8});
  }
  // Chosen while loading and not in the design, so a checked A shows that the windows also carry
  // what the load changed.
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

// A screen of designed colours, which high contrast sets aside, beside a picture and an owner-drawn list.
struct Colours : tk::Form {
  explicit Colours(tk::Application& app) : Form(app, "Colours") {}
  void Design() override {
    Form::Design({.caption = "Colours", .clientWidth = 4800, .clientHeight = 3600});
    Dir1.Design({.rect = {120, 120, 2400, 1200}, .tabIndex = 0});
    // The high contrast test counts pixels of exactly this red and this white, so both colours
    // must stay equal to the RGB values it compares with.
    Title.Design({.rect = {120, 1440, 2400, 495}, .caption = "Red", .tabIndex = 1,
                  .font = {.points = 18, .bold = true}, .fore = tk::kRed, .back = tk::kWhite});
    Picture.Design({.rect = {2760, 1440, 1005, 750}, .tabIndex = 2, .back = tk::kWhite, .picture = "house",
                    .autoSize = true});
    // The test samples the point 2400, 2400, which lies on this line; moving the line means moving
    // that point too.
    Rule.Design({.fore = tk::kRed, .from = {120, 2400}, .to = {4560, 2400}});
  }
  tk::FolderList Dir1{*this, "Dir1"};
  tk::Label Title{*this, "Title"};
  tk::PictureBox Picture{*this, "Picture"};
  tk::Line Rule{*this, "Rule"};
};

// Neither message is told the buffer's size, so a row must fit in 511 characters and the end mark.
// `combo` picks the message because combo boxes and list boxes number theirs differently.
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
  // The folders and the drive must exist before a Probe is made, as its lists take their rows from
  // `files`. With C:\Setup current, the folder list has three rows: the root, Setup and Sub.
  void SetUp() override {
    OnScreen::SetUp();
    files.AddDrive('D', true, "DATA");
    files.AddFolder("C:\\Setup\\Sub");
    files.SetCurrentFolder("C:\\Setup");
  }
  // Runs at the start of TearDown, while `app` and `backend` still live. A test usually fills just
  // one of the two pointers, and resetting an empty one does nothing.
  void Drop() override {
    probe.reset();
    colours.reset();
  }
  // Shows the form inside a run of the application, then handles the waiting messages so that the
  // windows are settled on return. The reference is good until Drop or another call of Show.
  Probe& Show(bool withCancel = true) {
    probe = std::make_unique<Probe>(*app, withCancel);
    app->Start([this] { probe->Show(); });
    backend->ProcessPendingMessages();
    return *probe;
  }

  std::unique_ptr<Probe> probe;
  std::unique_ptr<Colours> colours;
};

TEST(TwipsToPixels, RoundsLikeMulDivAt96And144Dpi) {
  struct Case {
    int twips, at96, at144;
  };
  // Halves round away from zero: 15 twips at 144 DPI are 1.5 pixels and give 2, and -15 gives -2.
  // 7 twips are 0.47 pixels at 96 DPI, giving 0, and 0.7 at 144, giving 1.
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
  // The text read back is the same with or without this style, so the style is checked by itself:
  // it decides whether "&D" is drawn as it stands or as an underlined D.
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
  // A RECT is two points, hence the count of 2; the null window stands for screen coordinates,
  // which GetWindowRect gives.
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&b), 2);
  // The offsets are added in twips and converted once. Converting each part first could lose a
  // pixel: at 96 DPI 7 twips give 0, but 7 + 7 give 1.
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
  // The path down to the open folder comes first, then its subfolders: C:\, Setup, Sub.
  ASSERT_EQ(SendMessageW(folders, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ListRow(folders, 0, false), "C:\\");
  EXPECT_EQ(ListRow(folders, 1, false), "Setup");
  EXPECT_EQ(ListRow(folders, 2, false), "Sub");
  EXPECT_EQ(SendMessageW(folders, LB_GETCURSEL, 0, 0), 1) << "the open folder";
}

TEST_F(Backend, NativeStateFollowsEveryChangeOfTheModel) {
  Probe& p = Show();
  // All changes are made in one handler, and the windows are read only after Handler has processed
  // the pending messages.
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
  // Nothing cleared A directly: choosing B did, since both options sit in the same frame.
  EXPECT_FALSE(Checked(Hwnd(p.A)));
  EXPECT_TRUE(Checked(Hwnd(p.B)));
  EXPECT_TRUE(GetWindowLongPtrW(Hwnd(p.B), GWL_STYLE) & WS_TABSTOP) << "Tab lands on the chosen option";
  EXPECT_FALSE(GetWindowLongPtrW(Hwnd(p.A), GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(SendMessageW(Hwnd(p.Drive1), CB_GETCURSEL, 0, 0), 1);
  // Sub is now the open folder and has no subfolders, so there are still three rows, but the
  // selection moves from row 1 to row 2.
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
  // `peek` reads the model's state, not the window's, so this shows that the native text came
  // through.
  EXPECT_EQ(peek(p.Name).text, "Ruta ñ");
  // A click runs the handler; a disabled button's does not.
  SendMessageW(Hwnd(p.Go), BM_CLICK, 0, 0);
  // BM_CLICK is sent, not posted, so the handler has already run when the call returns.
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
  // Go must be enabled again by now, or the default button would refuse and the last "Go" would be
  // missing from the log.
  SendMessageW(backend->WindowOf(p), WM_COMMAND, IDOK, 0);
  EXPECT_EQ(p.log, (std::vector<std::string>{"Go", "Stop", "Go"}));
}

TEST_F(Backend, ADriveCountsWhenChosenNotWhileArrowedOver) {
  Probe& p = Show();
  HWND drives = Hwnd(p.Drive1);
  HWND form = backend->WindowOf(p);
  // Moving the selection (as arrows in the closed list do) changes nothing yet.
  SendMessageW(drives, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL does not notify the parent, so the test sends the notification itself: control id
  // in the low word, code in the high word, the list's window in the last argument.
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(drives));
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Drive1).drive, "c:");
  // Leaving the list commits it, once.
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), CBN_KILLFOCUS),
               reinterpret_cast<LPARAM>(drives));
  // The second loss of focus finds the list and the model on the same drive, so it must not add
  // another entry to the log.
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), CBN_KILLFOCUS),
               reinterpret_cast<LPARAM>(drives));
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Drive1).drive, "d:");
  EXPECT_EQ(p.log, (std::vector<std::string>{"drive d:"}));
  // A drop-down closed with Esc goes back to the model's drive.
  SendMessageW(drives, CB_SETCURSEL, 0, 0);
  // The codes come in the order the list sends them when it is dropped down, cancelled and closed.
  // Row 0 was selected before, so the model's row 1 has to be put back.
  for (int code : {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP})
    SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), code), reinterpret_cast<LPARAM>(drives));
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Drive1).drive, "d:");
  EXPECT_EQ(SendMessageW(drives, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(Backend, AFolderOpensOnDoubleClickOrEnter) {
  Probe& p = Show();
  HWND folders = Hwnd(p.Dir1);
  // Selecting a row by message opens nothing; the double click that follows does.
  SendMessageW(folders, LB_SETCURSEL, 2, 0);
  SendMessageW(backend->WindowOf(p), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(folders), LBN_DBLCLK),
               reinterpret_cast<LPARAM>(folders));
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Dir1).path, "C:\\Setup\\Sub");
  // Enter on a row not yet open opens it instead of pressing the default button.
  SendMessageW(folders, LB_SETCURSEL, 0, 0);
  SetFocus(folders);
  // Posted so that the key passes through the message loop, where Enter could be taken for the
  // default button. A sent message would go straight to the list and skip that step.
  PostMessageW(folders, WM_KEYDOWN, VK_RETURN, 0);
  backend->ProcessPendingMessages();
  EXPECT_EQ(peek(p.Dir1).path, "C:\\");
  // No "Go" appears here, which shows that Enter did not also press the default button.
  EXPECT_EQ(p.log, (std::vector<std::string>{"folder C:\\Setup\\Sub", "folder C:\\"}));
}

// What a move to a 144 DPI monitor sends: everything is laid out again from twips.
TEST_F(Backend, ADpiChangeLaysOutFontsControlsAndTheWindowAgain) {
  Probe& p = Show();
  HWND form = backend->WindowOf(p);
  RECT suggested{10, 20, 500, 400};
  // The new DPI is in both halves of the first parameter and the suggested window place in the
  // second. The client area is still expected to follow the design: 4800 by 3600 twips make 480 by
  // 360 pixels.
  SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT client;
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, TwipsToPixels(4800, 144));
  EXPECT_EQ(client.bottom, TwipsToPixels(3600, 144));
  RECT b;
  GetWindowRect(Hwnd(p.B), &b);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&b), 2);
  EXPECT_EQ(b.left, TwipsToPixels(240, 144));
  // The height is the distance between two converted edges, not a converted height, so that
  // rounding leaves no gaps: 174 - 144 = 30 pixels here.
  EXPECT_EQ(b.bottom - b.top, TwipsToPixels(840 + 600 + 300, 144) - TwipsToPixels(840 + 600, 144));
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Hwnd(p.Go), WM_GETFONT, 0, 0)), sizeof font, &font);
  // A negative height means the height of the characters without the leading: 8 points of 1/72
  // inch at 144 DPI are 8 * 144 / 72 = 16 pixels.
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
  // The model has unloaded the form when WM_CLOSE returns, but its window goes only once the
  // pending messages are processed, as checked below.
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
  // With FALSE the message returns the upper limit of the range; TRUE would ask for the lower one.
  auto range = [&] { return SendMessageW(bar, PBM_GETRANGE, FALSE, 0); };
  auto position = [&] { return SendMessageW(bar, PBM_GETPOS, 0, 0); };
  EXPECT_EQ(range(), 8);
  EXPECT_EQ(position(), 0);
  Handler([&] { p.Bar.SetPosition(3); });
  EXPECT_EQ(position(), 3);
  // The position is 3 when the maximum drops to 2, so the position must come down to 2 with it.
  Handler([&] { p.Bar.SetMax(2); });
  EXPECT_EQ(range(), 2);
  EXPECT_EQ(position(), 2);
}

// What a message box shows, read from another thread while it is up, then closed with OK.
struct MessageSeen {
  // An empty `text` means that no box was found.
  RECT box{};
  std::wstring text;
};

// Must run on a thread other than `thread`, which is held up while its box is open. It looks every
// 10 ms, up to 500 times, so it gives up after about five seconds and returns an empty result.
MessageSeen CloseMessageOf(DWORD thread) {
  MessageSeen seen;
  for (int tries = 0; tries < 500; ++tries) {
    HWND box = nullptr;
    // A callback for Windows cannot capture, so the address of `box` travels in the LPARAM.
    // Returning TRUE goes on to the next window and FALSE stops at the one found.
    EnumThreadWindows(thread, [](HWND w, LPARAM found) {
      wchar_t cls[16] = {};
      GetClassNameW(w, cls, 16);
      // "#32770" is the system's window class for dialogs. A box not yet visible is passed over
      // and found on a later try.
      if (std::wstring(cls) != L"#32770" || !IsWindowVisible(w)) return TRUE;
      *reinterpret_cast<HWND*>(found) = w;
      return FALSE;
    }, reinterpret_cast<LPARAM>(&box));
    if (box) {
      GetWindowRect(box, &seen.box);
      // The message: the box's longest static text (the task dialog's content).
      EnumChildWindows(box, [](HWND child, LPARAM found) {
        wchar_t cls[16] = {};
        GetClassNameW(child, cls, 16);
        std::wstring text = win32::Widen(Text(child));
        auto* seen = reinterpret_cast<std::wstring*>(found);
        // Class names ignore case in Windows, so the comparison does too. Keeping just a longer
        // text leaves the longest one at the end, whatever the order of the children.
        if (_wcsicmp(cls, L"Static") == 0 && text.size() > seen->size()) *seen = text;
        return TRUE;
      }, reinterpret_cast<LPARAM>(&seen.text));
      // Sent only after the place and text are read, because OK destroys the box. Posting also
      // spares this thread from waiting on the other one.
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
  // The loop stops at the first length of 300 or more: 8 characters and seven folders of 45 make a
  // route of 323.
  const std::string text = "No se pudo copiar el archivo en " + route + "\\Shapes\\Sorvane6y.s: Acceso denegado.";
  MessageSeen seen;
  // `thread` is set while the lambda is being made, so it holds the id of the test's thread, which
  // owns the box. Asking inside the body would give the new thread's own id.
  std::thread person([&, thread = GetCurrentThreadId()] { seen = CloseMessageOf(thread); });
  // Returns only when the box is closed, so the helper thread has to be running before this call.
  // `seen` may be read only after the join below.
  Handler([&] { backend->ShowMessage(p, "Probe", text, tk::MessageIcon::Error, "OK"); });
  person.join();
  ASSERT_FALSE(seen.text.empty()) << "no message box came up";

  RECT work = win32::WorkArea(MonitorFromRect(&seen.box, MONITOR_DEFAULTTONEAREST));
  EXPECT_GE(seen.box.left, work.left);
  EXPECT_LE(seen.box.right, work.right) << "the box is " << seen.box.right - seen.box.left << " pixels wide";
  std::wstring whole = seen.text;
  // Only line ends are removed, so a break that replaced a space or dropped a character would make
  // the comparison fail.
  std::erase(whole, L'\n');
  EXPECT_EQ(whole, win32::Widen(text)) << "the breaks only add line ends";
  EXPECT_NE(seen.text.find(L"\\\n"), std::wstring::npos) << "broken after a separator";
  // No line wider than 60 % of the work area, in the message font.
  LOGFONTW lf = win32::MessageFont(win32::WindowDpi(backend->WindowOf(p)));
  win32::GdiObject<HFONT> font(CreateFontIndirectW(&lf));
  win32::WindowDc dc(nullptr);
  win32::ScopedSelect select(dc.Get(), font.Get());
  // Each turn measures one line. On the last one `find` returns npos, `min` turns that into the
  // text's size, and `start` then becomes size + 1, which ends the loop.
  for (std::size_t start = 0; start <= seen.text.size();) {
    std::size_t end = std::min(seen.text.find(L'\n', start), seen.text.size());
    SIZE size{};
    GetTextExtentPoint32W(dc.Get(), seen.text.data() + start, static_cast<int>(end - start), &size);
    // On a work area 1920 pixels wide, for example, a line may take up to 1152 pixels.
    EXPECT_LE(size.cx, (work.right - work.left) * 6 / 10) << win32::Narrow(seen.text.substr(start, end - start));
    start = end + 1;
  }
}

// ---- high contrast ----

// The system colours a test sets, put back as they were when it ends.
class SystemColours {
 public:
  // System colours belong to the whole session, not to this process, so each old value is read
  // before any new one is set. One call sets them all.
  SystemColours(std::initializer_list<std::pair<int, COLORREF>> colours) {
    for (auto [index, colour] : colours) {
      indices_.push_back(index);
      old_.push_back(GetSysColor(index));
      new_.push_back(colour);
    }
    SetSysColors(static_cast<int>(indices_.size()), indices_.data(), new_.data());
  }
  SystemColours(const SystemColours&) = delete;
  SystemColours& operator=(const SystemColours&) = delete;
  // Runs as well when a failed ASSERT leaves the test early, so the desktop does not keep the
  // test's colours.
  ~SystemColours() { SetSysColors(static_cast<int>(indices_.size()), indices_.data(), old_.data()); }

 private:
  // Parallel lists: entry i of each vector belongs to the same colour, as SetSysColors expects.
  std::vector<int> indices_;
  std::vector<COLORREF> old_, new_;
};

// High contrast as the test says, whatever the machine's setting, until the test ends.
struct HighContrastAs {
  explicit HighContrastAs(bool on) { win32::OverrideHighContrast(on); }
  // Clears the override and does not bring back an earlier one. With two of these alive, the first
  // to end already returns to the machine's setting.
  ~HighContrastAs() { win32::OverrideHighContrast(std::nullopt); }
};

// What a form's client area shows, read back from its window.
struct Pixels {
  int width = 0, height = 0;
  std::vector<COLORREF> at;
  // Pixels lie row by row from the top: in a shot 320 wide, the point (5, 2) is entry 2 * 320 + 5
  // = 645. The point must lie inside the shot, as nothing checks it.
  COLORREF operator()(POINT p) const { return at[static_cast<std::size_t>(p.y * width + p.x)]; }
  // Every pixel of `r`, row by row.
  std::vector<COLORREF> In(const RECT& r) const {
    // The right and bottom edges are not included, as usual for a RECT, so the result has width
    // times height entries.
    std::vector<COLORREF> out;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) out.push_back((*this)(POINT{x, y}));
    return out;
  }
};

Pixels Shot(HWND form) {
  RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);  // what is invalid is painted now
  RECT client;
  GetClientRect(form, &client);
  Pixels shot{client.right, client.bottom, {}};
  win32::WindowDc dc(form);
  HDC memory = CreateCompatibleDC(dc.Get());
  win32::GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc.Get(), shot.width, shot.height));
  {
    // The inner block ends the selection before GetDIBits, which requires that the bitmap is not
    // selected into a device context.
    win32::ScopedSelect select(memory, bitmap.Get());
    BitBlt(memory, 0, 0, shot.width, shot.height, dc.Get(), 0, 0, SRCCOPY);
  }
  BITMAPINFO bi{};
  // The negative height asks for the top row first, the order that Pixels counts in; a positive
  // one would turn the shot upside down. At 32 bits a pixel the rows need no padding, so one
  // RGBQUAD per pixel fits.
  bi.bmiHeader = {sizeof bi.bmiHeader, shot.width, -shot.height, 1, 32, BI_RGB};
  std::vector<RGBQUAD> quads(static_cast<std::size_t>(shot.width * shot.height));
  GetDIBits(memory, bitmap.Get(), 0, static_cast<UINT>(shot.height), quads.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(memory);
  // An RGBQUAD stores blue first and a COLORREF red first, so the parts are put together again by
  // name.
  for (RGBQUAD q : quads) shot.at.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  return shot;
}

// Counts exact matches only; the blended pixels at the edge of smoothed text are not counted.
std::size_t Count(const std::vector<COLORREF>& pixels, COLORREF colour) {
  return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), colour));
}

TEST_F(Backend, HighContrastDrawsInTheSystemsColoursAndKeepsThePicture) {
  HighContrastAs off(false);
  colours = std::make_unique<Colours>(*app);
  app->Start([this] { colours->Show(); });
  backend->ProcessPendingMessages();
  HWND form = backend->WindowOf(*colours);
  ASSERT_TRUE(form) << "no window: the tests need an X display";
  const int dpi = win32::WindowDpi(form);
  // The places are measured once and serve all the shots below, since changes of colour do not
  // move the controls.
  const RECT title = onscreen::PlaceIn(form, Hwnd(colours->Title));
  const RECT picture = onscreen::PlaceIn(form, Hwnd(colours->Picture));
  const POINT rule{TwipsToPixels(2400, dpi), TwipsToPixels(2400, dpi)};
  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);

  // As designed: red on white, and the picture on white.
  Pixels designed = Shot(form);
  // One pixel in from the corner lies beside the caption's strokes, so it shows the background.
  EXPECT_EQ(designed(POINT{title.left + 1, title.top + 1}), white);
  EXPECT_GT(Count(designed.In(title), red), 0u) << "the caption's strokes";
  EXPECT_EQ(designed(rule), red);
  const std::vector<COLORREF> house = designed.In(picture);
  ASSERT_GT(Count(house, white), 0u) << "the picture's background";
  ASSERT_LT(Count(house, white), house.size()) << "the picture itself";

  // High contrast on, and a setting change says so: the system's colours, the same ones still.
  HighContrastAs on(true);
  SendMessageW(form, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  Pixels contrast = Shot(form);
  EXPECT_EQ(contrast(POINT{title.left + 1, title.top + 1}), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Count(contrast.In(title), red), 0u);
  EXPECT_EQ(contrast(rule), GetSysColor(COLOR_3DDKSHADOW));

  // A high-contrast scheme's colours, which every part follows, the owner-drawn list too.
  const COLORREF face = RGB(0, 0, 0), text = RGB(255, 255, 0), window = RGB(0, 0, 96),
                 highlight = RGB(0, 160, 255), shadow = RGB(0, 255, 0);
  // The six colours all differ, so a sampled pixel tells which system colour it was drawn in.
  SystemColours scheme{{COLOR_BTNFACE, face},      {COLOR_WINDOWTEXT, text},       {COLOR_WINDOW, window},
                       {COLOR_HIGHLIGHT, highlight}, {COLOR_HIGHLIGHTTEXT, white}, {COLOR_3DDKSHADOW, shadow}};
  // Setting them repaints every window here already, so what the form does with the
  // message is seen in what it leaves to be painted.
  Shot(form);
  SendMessageW(form, WM_SYSCOLORCHANGE, 0, 0);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(form, &update, FALSE)) << "the form";
  EXPECT_TRUE(GetUpdateRect(Hwnd(colours->Title), &update, FALSE)) << "its controls";
  Pixels schemed = Shot(form);
  const std::vector<COLORREF> caption = schemed.In(title);
  EXPECT_EQ(schemed(POINT{title.left + 1, title.top + 1}), face);
  EXPECT_GT(Count(caption, text), 0u) << "the caption in the window text colour";
  EXPECT_EQ(Count(caption, red) + Count(caption, white), 0u);
  EXPECT_EQ(schemed(rule), shadow);
  EXPECT_EQ(schemed(POINT{picture.left - 2, picture.top}), face) << "the form itself";

  const RECT list = onscreen::PlaceIn(form, Hwnd(colours->Dir1));
  const int row = static_cast<int>(SendMessageW(Hwnd(colours->Dir1), LB_GETITEMHEIGHT, 0, 0));
  ASSERT_EQ(SendMessageW(Hwnd(colours->Dir1), LB_GETCURSEL, 0, 0), 1) << "the open folder";
  const LONG right = list.right - 6;  // inside the frame, clear of the text and the focus rectangle
  // The 2 skips the list's border, and half a row reaches the middle of row 0. With rows 13 pixels
  // high, the two samples lie 8 and 21 pixels below the top of the list.
  EXPECT_EQ(schemed(POINT{right, list.top + 2 + row / 2}), window) << "a row";
  EXPECT_EQ(schemed(POINT{right, list.top + 2 + row + row / 2}), highlight) << "the open folder's row";

  // The picture stays: what was not its background is drawn as it was.
  const std::vector<COLORREF> kept = schemed.In(picture);
  for (std::size_t i = 0; i < house.size(); ++i) {
    // Only a white pixel may turn into the button face. White that stayed white falls through to
    // the check below and passes it.
    if (house[i] == white && kept[i] == face) continue;  // the background
    // The index is turned back into a column and a row for the message: the remainder by the
    // picture's width, then the quotient.
    ASSERT_EQ(kept[i], house[i]) << "pixel " << i % static_cast<std::size_t>(picture.right - picture.left)
                                 << ", " << i / static_cast<std::size_t>(picture.right - picture.left);
  }
  EXPECT_GT(Count(kept, face), 0u) << "the background shows the button face";

  // Off again: the design's colours come back.
  win32::OverrideHighContrast(false);
  SendMessageW(form, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  Pixels again = Shot(form);
  // The scheme's system colours are still set here, so white and red can only come from the
  // design.
  EXPECT_EQ(again(POINT{title.left + 1, title.top + 1}), white);
  EXPECT_EQ(again(rule), red);
  EXPECT_EQ(again.In(picture), house);
}

}  // namespace
