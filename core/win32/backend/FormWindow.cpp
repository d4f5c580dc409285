// A form's top-level window: its class, its one window procedure, placement and DPI.
#include "core/win32/backend/FormWindow.h"

#include <algorithm>

#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/Messages.h"

namespace win32 {

namespace {

constexpr wchar_t kFormClass[] = L"SetupWizardForm";

}  // namespace

void FormWindow::RegisterFormClass() {
  WNDCLASSEXW wc{};
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (GetClassInfoExW(instance, kFormClass, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &FormWindow::WndProc;
  // The dialog manager's own data: Tab, arrows, the default button and the
  // focus kept across activation all come from DefDlgProc.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
}

FormWindow::FormWindow(Backend& backend, tk::Form& form, HWND owner)
    : backend_(backend), form_(form) {
  // Made hidden on the monitor it will show on, so that its DPI is that monitor's.
  RECT work = WorkArea(MonitorBeside(backend_.ActiveForm()));
  CreateWindowExW(ExStyle(), kFormClass, Widen(form_.Peek().caption).c_str(), Style(), work.left,
                  work.top, 0, 0, owner, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) return;
  dpi_ = WindowDpi(hwnd_);
  fonts_ = FontCache(dpi_);
  ApplyIcons();
  CreateControls();
  PlaceCentred();
}

FormWindow::~FormWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT CALLBACK FormWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefDlgProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefDlgProcW(hwnd, msg, wp, lp);
  }
  return self->HandleMessage(msg, wp, lp);
}

void FormWindow::Post(tk::Event event) {
  if (!detached_) backend_.Post(std::move(event));
}

// ---- messages, reflected to the peers ----

LRESULT FormWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
      return 0;
    case WM_TIMER:
      if (ControlPeer* peer = ById(static_cast<int>(wp))) peer->OnTimer();
      return 0;
    case WM_CLOSE:  // the model decides; the window goes only when it unloads
      Post({tk::Event::Type::Close, nullptr, &form_});
      return 0;
    case WM_ACTIVATE:
      backend_.SetActive(hwnd_, LOWORD(wp) != WA_INACTIVE);
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      if (ControlPeer* peer = ByHwnd(reinterpret_cast<HWND>(lp)))
        if (HBRUSH brush = peer->CtlColor(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_MEASUREITEM: {
      auto& mi = *reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      if (ControlPeer* peer = ById(static_cast<int>(mi.CtlID))) peer->MeasureItem(mi);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto& di = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (ControlPeer* peer = ById(static_cast<int>(di.CtlID))) peer->DrawItem(di);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      for (auto& peer : peers_) peer->PaintOnForm(dc);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_GETDPISCALEDSIZE:
      *reinterpret_cast<SIZE*>(lp) = WindowSize(static_cast<int>(wp));
      return TRUE;
    // New system colours, or high contrast turned on or off: everything is drawn again,
    // each control in the colours that now apply (Gdi.h).
    case WM_SYSCOLORCHANGE:
      for (auto& peer : peers_)
        if (peer->Handle()) SendMessageW(peer->Handle(), WM_SYSCOLORCHANGE, 0, 0);
      RepaintAll();
      break;
    case WM_SETTINGCHANGE:
      if (wp == SPI_SETHIGHCONTRAST) RepaintAll();
      break;
    case kMsgListSettled:
    case kMsgCommitDrive:
    case kMsgOpenRow:
      if (ControlPeer* peer = ById(static_cast<int>(wp))) peer->OnPosted(msg);
      return 0;
    default:
      break;
  }
  return DefDlgProcW(hwnd_, msg, wp, lp);
}

void FormWindow::RepaintAll() {
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void FormWindow::OnCommand(int id, int code, HWND child) {
  if (detached_) return;
  // Esc and a bare Enter reach the form as IDCANCEL and IDOK: only a screen
  // with such a button acts on them, and a screen is never closed by them.
  if (id == IDCANCEL || id == IDOK) {
    if (tk::CommandButton* button = id == IDCANCEL ? form_.CancelButton() : form_.DefaultButton())
      Post({tk::Event::Type::Click, button});
    return;
  }
  ControlPeer* peer = ById(id);
  if (!peer || !peer->Handle() || (child && child != peer->Handle())) return;
  peer->OnCommand(code);
}

bool FormWindow::PreTranslate(const MSG& msg) {
  ControlPeer* peer = ByHwnd(msg.hwnd);
  return peer && peer->PreTranslate(msg);
}

// ---- the window ----

DWORD FormWindow::Style() const {
  const tk::FormDesign& d = form_.Peek();
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  style |= d.border == tk::FormBorder::FixedDialog ? WS_DLGFRAME : WS_BORDER;
  if (d.minButton) style |= WS_MINIMIZEBOX;
  if (d.maxButton) style |= WS_MAXIMIZEBOX;
  return style;
}

DWORD FormWindow::ExStyle() const {
  const tk::FormDesign& d = form_.Peek();
  DWORD ex = WS_EX_CONTROLPARENT;
  if (d.showInTaskbar) ex |= WS_EX_APPWINDOW;
  if (d.border == tk::FormBorder::FixedDialog) ex |= WS_EX_DLGMODALFRAME;
  return ex;
}

SIZE FormWindow::WindowSize(int dpi) const {
  const tk::FormDesign& d = form_.Peek();
  return WindowSizeForClient(TwipsToPixels(d.clientWidth, dpi), TwipsToPixels(d.clientHeight, dpi),
                             Style(), ExStyle(), dpi);
}

// The client area is the design's at the window's DPI: the frame is measured as
// drawn where the system's own figures are off (PerMonitor v1 frames, Wine).
// `where` gives the top left for a window size; it is asked again if the frame needed mending.
template <class Where>
SIZE FormWindow::FitClient(Where where) {
  const tk::FormDesign& d = form_.Peek();
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  SIZE size = WindowSize(dpi_);
  POINT at = where(size);
  SetWindowPos(hwnd_, nullptr, at.x, at.y, size.cx, size.cy, flags);
  RECT client{};
  GetClientRect(hwnd_, &client);
  int dx = TwipsToPixels(d.clientWidth, dpi_) - client.right;
  int dy = TwipsToPixels(d.clientHeight, dpi_) - client.bottom;
  if (dx != 0 || dy != 0) {
    size.cx += dx;
    size.cy += dy;
    at = where(size);
    SetWindowPos(hwnd_, nullptr, at.x, at.y, size.cx, size.cy, flags);
  }
  return size;
}

void FormWindow::PlaceCentred() {
  RECT work = WorkArea(MonitorBeside(backend_.ActiveForm() != hwnd_ ? backend_.ActiveForm() : nullptr));
  // Centred in this work area already: doing it again would only cost the moves.
  if (EqualRect(&work, &centredIn_)) return;
  POINT at{};
  SIZE size = FitClient([&](SIZE s) {
    at = POINT{std::max(work.left, work.left + ((work.right - work.left) - s.cx) / 2),
               std::max(work.top, work.top + ((work.bottom - work.top) - s.cy) / 2)};
    return at;
  });
  centredIn_ = work;
  // A move to a monitor of another DPI, whether or not Windows said so.
  int dpi = WindowDpi(hwnd_);
  if (dpi != dpi_) OnDpiChanged(dpi, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy});
}

void FormWindow::ApplyIcons() {
  const std::string& name = form_.Peek().icon;
  bigIcon_ = backend_.Pictures().Icon(name, Scale(32, dpi_));
  smallIcon_ = backend_.Pictures().Icon(name, Scale(16, dpi_));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

void FormWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  // The old fonts stay alive until every control has its new one.
  FontCache old = std::move(fonts_);
  fonts_ = FontCache(dpi_);
  for (auto& peer : peers_) {
    if (!peer->Handle()) continue;
    peer->ApplyFont();
    peer->Layout();
  }
  FitCaptions();
  ApplyIcons();
  FitClient([&](SIZE) { return POINT{suggested.left, suggested.top}; });
  centredIn_ = RECT{};  // to be centred again at its next first show
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// ---- model -> native: the form ----

void FormWindow::Show() {
  if (detached_) return;
  bool first = !shownOnce_;
  if (first) {
    shownOnce_ = true;
    PlaceCentred();
  }
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  if (first) FocusFirst();
}

void FormWindow::Hide() {
  if (!detached_) ShowWindow(hwnd_, SW_HIDE);
}

void FormWindow::BringToFront() {
  if (detached_) return;
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  SetForegroundWindow(hwnd_);
}

void FormWindow::MirrorCaption() {
  if (!detached_) SetWindowTextW(hwnd_, Widen(form_.Peek().caption).c_str());
}

void FormWindow::Detach() {
  if (detached_) return;
  for (auto& peer : peers_) peer->SetRunning(false);
  detached_ = true;
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

}  // namespace win32
