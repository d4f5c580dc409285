// Acts as a person at the wizard from a second Wine process: finds windows by title, reads and clicks their controls.
//
// Two ways to use it:
//   driver.exe [--desktop NAME] COMMAND ARG...     one command, the answer on stdout
//   driver.exe [--desktop NAME]                    one command per stdin line, fields split by TAB
// Every answer is one line, "ok<TAB>value" or "fail<TAB>why", with \n, \r, \t and \\ escaped,
// so a script can hold one driver open for a whole run instead of starting Wine per command.
//
// A control is named by its window's exact title, its class and its caption
// (with or without the "&"), or "#N" for the N-th control of that class.
// Commands: windows, dump, controls T; wait-window T [MS], wait-gone T [MS],
// wait-control T C CAP [MS]; click T C CAP; text T [C CAP]; set-text T C CAP TEXT;
// enabled|visible|checked|point|list-items|selected|edit-view T C CAP;
// row-point T C CAP ROW; dropped T; dblclick-folder T NAME; close T; activate T;
// active; focus T; window-rect T; box-rect T and box-text-width T (the message box titled T, not a
// screen of that title: where it is, and the widest line of its message in the message font);
// attach T; wait-exit [MS]; running; sleep MS; hold PATH; release; quit.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "core/win32/Strings.h"

namespace {

using win32::Narrow;
using win32::Widen;

constexpr DWORD kPollMs = 50;
constexpr DWORD kDefaultWaitMs = 20000;
constexpr UINT kSendTimeoutMs = 3000;

struct Failure {
  std::string why;
};

using Args = std::vector<std::wstring>;

// ---- text helpers ----

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::wstring Trim(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t\r\n");
  if (b == std::wstring::npos) return {};
  size_t e = s.find_last_not_of(L" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Hex(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(p)));
  return buf;
}

DWORD ParseMs(const Args& a, size_t i, DWORD fallback) {
  if (i >= a.size() || a[i].empty()) return fallback;
  return static_cast<DWORD>(std::wcstoul(a[i].c_str(), nullptr, 10));
}

// ---- reading windows of another process ----

std::wstring ClassOf(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

// WM_GETTEXT is marshalled across processes; the timeout keeps a busy wizard from hanging us.
std::wstring TextOf(HWND h) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &len))
    return {};
  std::wstring buf(len + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(h, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(buf.data()),
                      SMTO_ABORTIFHUNG, kSendTimeoutMs, &got);
  buf.resize(got);
  return buf;
}

bool IsShown(HWND h) { return IsWindowVisible(h) != FALSE; }

std::vector<HWND> TopWindows() {
  std::vector<HWND> out;
  EnumWindows([](HWND h, LPARAM p) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&out));
  return out;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent, [](HWND h, LPARAM p) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&out));
  return out;
}

// Visible top-level windows whose title is exactly this one (trailing blanks count).
std::vector<HWND> WindowsTitled(const std::wstring& title) {
  std::vector<HWND> out;
  for (HWND h : TopWindows())
    if (IsShown(h) && TextOf(h) == title) out.push_back(h);
  return out;
}

// A caption matches with or without its access-key ampersands ("&Next" or "Next").
bool CaptionMatches(const std::wstring& actual, const std::wstring& wanted) {
  if (actual == wanted) return true;
  std::wstring plain;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == L'&' && i + 1 < actual.size()) ++i;
    plain += actual[i];
  }
  return plain == wanted;
}

// The control of that class and caption in a window of that title; "#N" in place
// of a caption picks the N-th control of the class, counting from 0.
struct Found {
  HWND top = nullptr;
  HWND control = nullptr;
};

std::optional<Found> FindControl(const std::wstring& title, const std::wstring& cls,
                                 const std::wstring& caption) {
  bool byIndex = !caption.empty() && caption[0] == L'#';
  int wantIndex = byIndex ? _wtoi(caption.c_str() + 1) : 0;
  for (HWND top : WindowsTitled(title)) {
    int index = 0;
    for (HWND c : Children(top)) {
      if (Lower(ClassOf(c)) != Lower(cls)) continue;
      if (byIndex ? index++ == wantIndex : CaptionMatches(TextOf(c), caption))
        return Found{top, c};
    }
  }
  return std::nullopt;
}

Found MustFindControl(const Args& a) {
  if (a.size() < 4) throw Failure{"needs TITLE CLASS CAPTION|#INDEX"};
  auto f = FindControl(a[1], a[2], a[3]);
  if (!f) throw Failure{"no " + Narrow(a[2]) + " \"" + Narrow(a[3]) + "\" in a window titled \"" +
                        Narrow(a[1]) + "\""};
  return *f;
}

HWND MustFindWindow(const std::wstring& title) {
  auto w = WindowsTitled(title);
  if (w.empty()) throw Failure{"no visible window titled \"" + Narrow(title) + "\""};
  return w.front();
}

// ---- acting on them ----

// Posts nothing synchronous that could wait on a modal loop of the wizard: a
// handler that opens a message box would otherwise block the driver.
bool SendWithin(HWND h, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR* result = nullptr) {
  DWORD_PTR r = 0;
  LRESULT ok = SendMessageTimeoutW(h, msg, wp, lp, SMTO_ABORTIFHUNG, kSendTimeoutMs, &r);
  if (result) *result = r;
  return ok != 0;
}

// The parent's notification as the control itself sends it.
void Notify(HWND control, WORD code) {
  WPARAM wp = MAKEWPARAM(GetDlgCtrlID(control), code);
  SendWithin(GetParent(control), WM_COMMAND, wp, reinterpret_cast<LPARAM>(control));
}

void RequireUsable(HWND c, const std::string& what) {
  if (!IsShown(c)) throw Failure{what + " is not visible"};
  if (!IsWindowEnabled(c)) throw Failure{what + " is disabled"};
}

std::vector<std::wstring> ListItems(HWND c) {
  bool combo = Lower(ClassOf(c)) == L"combobox";
  UINT countMsg = combo ? CB_GETCOUNT : LB_GETCOUNT;
  UINT lenMsg = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  UINT textMsg = combo ? CB_GETLBTEXT : LB_GETTEXT;
  DWORD_PTR count = 0;
  SendWithin(c, countMsg, 0, 0, &count);
  std::vector<std::wstring> out;
  for (DWORD_PTR i = 0; i < count && static_cast<LONG_PTR>(count) > 0; ++i) {
    DWORD_PTR len = 0;
    SendWithin(c, lenMsg, i, 0, &len);
    if (static_cast<LONG_PTR>(len) < 0) len = 0;
    std::wstring buf(len + 1, L'\0');
    DWORD_PTR got = 0;
    SendWithin(c, textMsg, i, reinterpret_cast<LPARAM>(buf.data()), &got);
    if (static_cast<LONG_PTR>(got) < 0) got = 0;
    buf.resize(got);
    out.push_back(buf);
  }
  return out;
}

// The row that reads like the name, ignoring indentation and case, as a person reads it.
int FindItem(HWND c, const std::wstring& name, bool prefix) {
  auto items = ListItems(c);
  std::wstring want = Lower(Trim(name));
  for (size_t i = 0; i < items.size(); ++i) {
    std::wstring have = Lower(Trim(items[i]));
    if (have == want || (prefix && have.rfind(want, 0) == 0)) return static_cast<int>(i);
  }
  std::string seen;
  for (auto& s : items) seen += " [" + Narrow(s) + "]";
  throw Failure{"no row \"" + Narrow(name) + "\"; rows:" + seen};
}

std::string Point(LONG x, LONG y) { return std::to_string(x) + " " + std::to_string(y); }

// Where a row shows, for a real click: a list box row is scrolled into view
// first, as a person scrolls to it; a combo box row only shows in its open drop-down.
std::wstring RowPoint(HWND c, int row, bool combo) {
  if (combo) {
    DWORD_PTR dropped = 0;
    SendWithin(c, CB_GETDROPPEDSTATE, 0, 0, &dropped);
    if (!dropped) throw Failure{"the drop-down is closed: its rows have no place on the screen"};
    // The open drop-down is a list box of its own, a pop-up of the same thread.
    DWORD thread = GetWindowThreadProcessId(c, nullptr);
    for (HWND h : TopWindows())
      if (IsShown(h) && Lower(ClassOf(h)) == L"combolbox" &&
          GetWindowThreadProcessId(h, nullptr) == thread)
        return RowPoint(h, row, false);
    throw Failure{"the open drop-down was not found"};
  }
  DWORD_PTR height = 0, top = 0;
  RECT client{};
  GetClientRect(c, &client);
  SendWithin(c, LB_GETITEMHEIGHT, 0, 0, &height);
  SendWithin(c, LB_GETTOPINDEX, 0, 0, &top);
  LONG visible = height ? client.bottom / static_cast<LONG>(height) : 1;
  if (row < static_cast<LONG>(top) || row >= static_cast<LONG>(top) + visible)
    SendWithin(c, LB_SETTOPINDEX, row, 0);
  RECT r{};  // LB_GETITEMRECT is one of the messages Wine marshals across processes
  SendWithin(c, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(c, &p);
  return Widen(Point(p.x, p.y));
}

// One line per window and control: enough to see what a failed step saw.
std::string Describe(HWND h, int depth) {
  std::string line(depth * 2, ' ');
  RECT r{};
  GetWindowRect(h, &r);
  line += Narrow(ClassOf(h)) + " \"" + Escape(Narrow(TextOf(h))) + "\"";
  line += IsShown(h) ? "" : " hidden";
  line += IsWindowEnabled(h) ? "" : " disabled";
  std::wstring cls = Lower(ClassOf(h));
  if (cls == L"button") {
    DWORD_PTR state = 0;
    SendWithin(h, BM_GETCHECK, 0, 0, &state);
    if (state == BST_CHECKED) line += " checked";
  }
  if (cls == L"listbox" || cls == L"combobox") {
    DWORD_PTR sel = 0;
    SendWithin(h, cls == L"listbox" ? LB_GETCURSEL : CB_GETCURSEL, 0, 0, &sel);
    line += " rows:";
    for (auto& s : ListItems(h)) line += " [" + Escape(Narrow(s)) + "]";
    line += " selected=" + std::to_string(static_cast<LONG_PTR>(sel));
  }
  line += " at " + Point(r.left, r.top) + " size " + Point(r.right - r.left, r.bottom - r.top);
  line += "\n";
  for (HWND c : Children(h))
    if (GetParent(c) == h) line += Describe(c, depth + 1);
  return line;
}

// Waits until the check holds, polling: X11 and the wizard's timers answer late.
template <class Check>
bool WaitFor(DWORD ms, Check check) {
  DWORD start = GetTickCount();
  for (;;) {
    if (check()) return true;
    if (GetTickCount() - start >= ms) return false;
    Sleep(kPollMs);
  }
}

HANDLE g_watched = nullptr;  // the wizard's process, once attached
HANDLE g_held = INVALID_HANDLE_VALUE;  // the file "hold" keeps open until "release" or the end
DWORD g_watchedPid = 0;

// ---- the commands ----

std::string Run(const Args& a) {
  if (a.empty()) throw Failure{"empty command"};
  const std::wstring& cmd = a[0];

  if (cmd == L"windows") {
    std::string out;
    for (HWND h : TopWindows()) {
      if (!IsShown(h)) continue;
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      out += Narrow(ClassOf(h)) + "\t" + Narrow(TextOf(h)) + "\t" + std::to_string(pid) + "\n";
    }
    return out;
  }
  if (cmd == L"dump") {
    std::string out;
    for (HWND h : TopWindows())
      if (IsShown(h) && GetWindowTextLengthW(h) > 0) out += Describe(h, 0);
    return out;
  }
  if (cmd == L"wait-window") {
    if (a.size() < 2) throw Failure{"needs TITLE [MS]"};
    if (!WaitFor(ParseMs(a, 2, kDefaultWaitMs), [&] { return !WindowsTitled(a[1]).empty(); }))
      throw Failure{"no window titled \"" + Narrow(a[1]) + "\" appeared"};
    return Hex(WindowsTitled(a[1]).front());
  }
  if (cmd == L"wait-gone") {
    if (a.size() < 2) throw Failure{"needs TITLE [MS]"};
    if (!WaitFor(ParseMs(a, 2, kDefaultWaitMs), [&] { return WindowsTitled(a[1]).empty(); }))
      throw Failure{"the window titled \"" + Narrow(a[1]) + "\" is still there"};
    return "";
  }
  if (cmd == L"wait-control") {  // TITLE CLASS CAPTION [MS]: a screen that shows this control
    if (a.size() < 4) throw Failure{"needs TITLE CLASS CAPTION [MS]"};
    if (!WaitFor(ParseMs(a, 4, kDefaultWaitMs), [&] {
          auto f = FindControl(a[1], a[2], a[3]);
          return f && IsShown(f->control);
        }))
      throw Failure{"no " + Narrow(a[2]) + " \"" + Narrow(a[3]) + "\" showed in \"" +
                    Narrow(a[1]) + "\""};
    return "";
  }
  if (cmd == L"controls") {
    if (a.size() < 2) throw Failure{"needs TITLE"};
    std::string out;
    for (HWND top : WindowsTitled(a[1])) out += Describe(top, 0);
    if (out.empty()) throw Failure{"no visible window titled \"" + Narrow(a[1]) + "\""};
    return out;
  }
  if (cmd == L"click") {
    Found f = MustFindControl(a);
    RequireUsable(f.control, Narrow(a[3]));
    // BM_CLICK runs the button's own press and release, as a mouse click does.
    if (!SendWithin(f.control, BM_CLICK, 0, 0)) return "pending";
    return "";
  }
  if (cmd == L"text") {
    if (a.size() == 2) return Narrow(TextOf(MustFindWindow(a[1])));
    return Narrow(TextOf(MustFindControl(a).control));
  }
  if (cmd == L"set-text") {  // a paste: the edit control raises its change as for typing
    if (a.size() < 5) throw Failure{"needs TITLE CLASS CAPTION|#INDEX TEXT"};
    Found f = MustFindControl(a);
    RequireUsable(f.control, Narrow(a[3]));
    SendWithin(f.control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a[4].c_str()));
    Notify(f.control, EN_CHANGE);
    return "";
  }
  if (cmd == L"enabled") {
    Found f = MustFindControl(a);
    return IsWindowEnabled(f.control) ? "1" : "0";
  }
  if (cmd == L"visible") {
    auto f = a.size() >= 4 ? FindControl(a[1], a[2], a[3]) : std::nullopt;
    return f && IsShown(f->control) ? "1" : "0";
  }
  if (cmd == L"checked") {
    Found f = MustFindControl(a);
    DWORD_PTR state = 0;
    SendWithin(f.control, BM_GETCHECK, 0, 0, &state);
    return state == BST_CHECKED ? "1" : "0";
  }
  if (cmd == L"close") {  // the close box: the system menu's Close, as the title bar sends it
    if (a.size() < 2) throw Failure{"needs TITLE"};
    PostMessageW(MustFindWindow(a[1]), WM_SYSCOMMAND, SC_CLOSE, 0);
    return "";
  }
  if (cmd == L"activate") {
    if (a.size() < 2) throw Failure{"needs TITLE"};
    HWND h = MustFindWindow(a[1]);
    SetForegroundWindow(h);
    if (!WaitFor(ParseMs(a, 2, 5000), [&] { return GetForegroundWindow() == h; }))
      throw Failure{"\"" + Narrow(a[1]) + "\" did not become the active window"};
    return "";
  }
  if (cmd == L"active") {
    HWND h = GetForegroundWindow();
    return h ? Narrow(TextOf(h)) : "";
  }
  if (cmd == L"focus") {  // TITLE: class and caption of the control with the keyboard focus
    if (a.size() < 2) throw Failure{"needs TITLE"};
    HWND top = MustFindWindow(a[1]);
    GUITHREADINFO info{sizeof info};
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info) || !info.hwndFocus)
      return "";
    return Narrow(ClassOf(info.hwndFocus)) + "\t" + Narrow(TextOf(info.hwndFocus));
  }
  if (cmd == L"edit-view") {  // TITLE CLASS CAPTION: first visible line, selection start and end
    Found f = MustFindControl(a);
    DWORD_PTR first = 0, sel = 0;
    SendWithin(f.control, EM_GETFIRSTVISIBLELINE, 0, 0, &first);
    SendWithin(f.control, EM_GETSEL, 0, 0, &sel);
    return std::to_string(first) + " " + std::to_string(LOWORD(sel)) + " " +
           std::to_string(HIWORD(sel));
  }
  if (cmd == L"list-items") {
    Found f = MustFindControl(a);
    std::string out;
    for (auto& s : ListItems(f.control)) out += Narrow(s) + "\n";
    return out;
  }
  if (cmd == L"selected") {  // TITLE CLASS #INDEX: the row a list or combo box shows as chosen
    Found f = MustFindControl(a);
    bool combo = Lower(ClassOf(f.control)) == L"combobox";
    DWORD_PTR sel = 0;
    SendWithin(f.control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0, &sel);
    auto items = ListItems(f.control);
    LONG_PTR i = static_cast<LONG_PTR>(sel);
    return i >= 0 && i < static_cast<LONG_PTR>(items.size()) ? Narrow(items[i]) : "";
  }
  if (cmd == L"dropped") {  // TITLE: whether the drive list's drop-down is open
    if (a.size() < 2) throw Failure{"needs TITLE"};
    auto f = FindControl(a[1], L"ComboBox", L"#0");
    if (!f) throw Failure{"no drive list in \"" + Narrow(a[1]) + "\""};
    DWORD_PTR dropped = 0;
    SendWithin(f->control, CB_GETDROPPEDSTATE, 0, 0, &dropped);
    return dropped ? "1" : "0";
  }
  if (cmd == L"dblclick-folder") {  // TITLE NAME: a double click on the folder list's row
    if (a.size() < 3) throw Failure{"needs TITLE NAME"};
    std::optional<Found> list;
    for (int i = 0; !list; ++i) {
      auto f = FindControl(a[1], L"ListBox", L"#" + std::to_wstring(i));
      if (!f) throw Failure{"no visible folder list in \"" + Narrow(a[1]) + "\""};
      if (IsShown(f->control)) list = f;
    }
    RequireUsable(list->control, "the folder list");
    int row = FindItem(list->control, a[2], false);
    SendWithin(list->control, LB_SETCURSEL, row, 0);
    Notify(list->control, LBN_SELCHANGE);
    Notify(list->control, LBN_DBLCLK);
    return "";
  }
  if (cmd == L"point") {  // TITLE CLASS CAPTION: the control's centre on the screen
    Found f = MustFindControl(a);
    RECT r{};
    GetWindowRect(f.control, &r);
    return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  if (cmd == L"row-point") {  // TITLE CLASS CAPTION ROW: a list row's centre on the screen
    if (a.size() < 5) throw Failure{"needs TITLE CLASS CAPTION|#INDEX ROW"};
    Found f = MustFindControl(a);
    bool combo = Lower(ClassOf(f.control)) == L"combobox";
    int row = FindItem(f.control, a[4], combo);
    return Narrow(RowPoint(f.control, row, combo));
  }
  if (cmd == L"window-rect") {
    if (a.size() < 2) throw Failure{"needs TITLE"};
    RECT r{};
    GetWindowRect(MustFindWindow(a[1]), &r);
    return Point(r.left, r.top) + " " + Point(r.right, r.bottom);
  }
  if (cmd == L"box-rect" || cmd == L"box-text-width") {
    if (a.size() < 2) throw Failure{"needs TITLE"};
    HWND box = nullptr;
    for (HWND h : WindowsTitled(a[1]))
      if (!box && ClassOf(h) == L"#32770") box = h;
    if (!box) throw Failure{"no message box titled \"" + Narrow(a[1]) + "\""};
    if (cmd == L"box-rect") {
      RECT r{};
      GetWindowRect(box, &r);
      return Point(r.left, r.top) + " " + Point(r.right, r.bottom);
    }
    // Its message: the child with the longest text, measured line by line in its own font.
    HWND message = nullptr;
    for (HWND c : Children(box))
      if (!message || TextOf(c).size() > TextOf(message).size()) message = c;
    if (!message) throw Failure{"the box has no text"};
    const std::wstring text = TextOf(message);
    // A font is the process's own: the box's, the system's message font, is made again here.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HDC dc = GetDC(message);
    HGDIOBJ old = SelectObject(dc, font);
    LONG widest = 0;
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find(L'\n', start), text.size());
      SIZE size{};
      if (GetTextExtentPoint32W(dc, text.data() + start, static_cast<int>(end - start), &size))
        widest = std::max(widest, size.cx);
      start = end + 1;
    }
    SelectObject(dc, old);
    ReleaseDC(message, dc);
    DeleteObject(font);
    return std::to_string(widest);
  }
  if (cmd == L"attach") {  // TITLE: watch the process that owns the window, for wait-exit
    if (a.size() < 2) throw Failure{"needs TITLE"};
    DWORD pid = 0;
    GetWindowThreadProcessId(MustFindWindow(a[1]), &pid);
    HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!p) throw Failure{"OpenProcess failed: " + std::to_string(GetLastError())};
    if (g_watched) CloseHandle(g_watched);
    g_watched = p;
    g_watchedPid = pid;
    return std::to_string(pid);
  }
  if (cmd == L"wait-exit") {  // [MS]: the watched process's exit code once it has ended
    if (!g_watched) throw Failure{"attach to a window first"};
    if (WaitForSingleObject(g_watched, ParseMs(a, 1, kDefaultWaitMs)) != WAIT_OBJECT_0)
      throw Failure{"the process " + std::to_string(g_watchedPid) + " is still running"};
    DWORD code = 0;
    GetExitCodeProcess(g_watched, &code);
    return std::to_string(code);
  }
  if (cmd == L"running") {
    if (!g_watched) throw Failure{"attach to a window first"};
    return WaitForSingleObject(g_watched, 0) == WAIT_TIMEOUT ? "1" : "0";
  }
  if (cmd == L"sleep") {
    Sleep(ParseMs(a, 1, 0));
    return "";
  }
  if (cmd == L"hold") {  // PATH: open for reading, others may only read it, as an editor holds a file
    if (a.size() < 2) throw Failure{"needs PATH"};
    if (g_held != INVALID_HANDLE_VALUE) CloseHandle(g_held);
    g_held = CreateFileW(a[1].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (g_held == INVALID_HANDLE_VALUE) throw Failure{"cannot open " + Narrow(a[1])};
    return "";
  }
  if (cmd == L"release") {
    if (g_held != INVALID_HANDLE_VALUE) CloseHandle(g_held);
    g_held = INVALID_HANDLE_VALUE;
    return "";
  }
  throw Failure{"unknown command " + Narrow(cmd)};
}

// Joining the wizard's virtual desktop makes its windows ours to find.
bool JoinDesktop(const std::wstring& name) {
  HDESK d = OpenDesktopW(name.c_str(), 0, FALSE, GENERIC_ALL);
  return d && SetThreadDesktop(d);
}

void Answer(bool ok, const std::string& value) {
  std::string line = (ok ? "ok\t" : "fail\t") + Escape(value) + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
            &written, nullptr);
}

bool RunOne(const Args& a) {
  try {
    Answer(true, Run(a));
    return true;
  } catch (const Failure& f) {
    Answer(false, f.why);
    return false;
  }
}

Args SplitTabs(const std::wstring& line) {
  Args out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find(L'\t', start);
    out.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
    if (tab == std::wstring::npos) return out;
    start = tab + 1;
  }
}

// Reads raw bytes, so UTF-8 lines arrive as sent whatever the console code page is.
bool ReadLine(std::string& line) {
  line.clear();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char c;
  DWORD got = 0;
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') return true;
    if (c != '\r') line += c;
  }
  return !line.empty();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Args args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == L"--desktop") {
    if (!JoinDesktop(args[1])) {
      Answer(false, "cannot join the desktop " + Narrow(args[1]));
      return 2;
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (!args.empty()) return RunOne(args) ? 0 : 1;

  std::string line;
  while (ReadLine(line)) {
    Args a = SplitTabs(Widen(line));
    if (a.size() == 1 && a[0] == L"quit") break;
    RunOne(a);
  }
  if (g_watched) CloseHandle(g_watched);
  return 0;
}
