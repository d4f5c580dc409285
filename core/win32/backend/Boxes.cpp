// The task dialog behind every box, from the common controls v6 that the manifest activates.
#include "core/win32/backend/Boxes.h"

#include <algorithm>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/CommonControls.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/MessageText.h"

namespace win32 {

namespace {

// No line of a box may be wider than 60 % of its monitor's work area, in the message font at that
// monitor's DPI, and the box is made that wide: a long path takes as few lines as it can, so the
// box stays inside the work area both ways. Only the box's text is broken; the model and the log
// keep paths whole.
constexpr UINT kBesideText = 60;  // dialog units: the icon and the margins

struct Fitted {
  std::wstring text;
  UINT width = 0;  // the box's, in dialog units; 0: the task dialog's own choice
};

Fitted FitToScreen(HWND parent, const std::wstring& text) {
  RECT work = WorkArea(MonitorBeside(parent));
  const int widest = (work.right - work.left) * 6 / 10;
  LOGFONTW lf = MessageFont(WindowDpi(parent));
  GdiObject<HFONT> font(CreateFontIndirectW(&lf));
  WindowDc dc(nullptr);
  if (!font.Get() || !dc.Get() || widest <= 0) return {text};
  ScopedSelect select(dc.Get(), font.Get());
  Fitted fitted;
  fitted.text = BreakLongLines(text, [&](std::wstring_view line) {
    INT fit = 0;
    SIZE size{};
    if (!GetTextExtentExPointW(dc.Get(), line.data(), static_cast<int>(line.size()), widest, &fit, nullptr, &size))
      return line.size();  // unmeasured: as the box would have shown it
    return static_cast<std::size_t>(fit);
  });
  // The widest line as broken, in dialog units: a quarter of the average width of the letters. The
  // dialog's own font may be smaller than the message font its text is drawn in, so a quarter more
  // is given, that no line is broken a second time; the icon and margins stand beside the text.
  LONG longest = 0;
  for (std::size_t start = 0; start <= fitted.text.size();) {
    const std::size_t end = std::min(fitted.text.find(L'\n', start), fitted.text.size());
    SIZE size{};
    if (GetTextExtentPoint32W(dc.Get(), fitted.text.data() + start, static_cast<int>(end - start), &size))
      longest = std::max(longest, size.cx);
    start = end + 1;
  }
  static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE letters{};
  if (GetTextExtentPoint32W(dc.Get(), kLetters, 52, &letters) && letters.cx > 0)
    fitted.width = static_cast<UINT>(std::min<LONG>(longest, widest) * 4 * 52 * 5 / 4 / letters.cx + kBesideText);
  return fitted;
}

// A box with no owner comes up in the middle of the work area, in front of whatever the user is
// looking at.
HRESULT CALLBACK ToFront(HWND box, UINT notification, WPARAM, LPARAM, LONG_PTR) {
  if (notification != TDN_CREATED) return S_OK;
  RECT work = WorkArea(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY)), r{};
  if (GetWindowRect(box, &r)) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    SetWindowPos(box, nullptr, std::max(work.left, work.left + (work.right - work.left - width) / 2),
                 std::max(work.top, work.top + (work.bottom - work.top - height) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetForegroundWindow(box);
  return S_OK;
}

}  // namespace

int ShowBox(HWND parent, const std::string& title, const std::string& text, BoxIcon icon,
            const std::vector<BoxButton>& buttons, int defaultId, int cancelId) {
  const std::wstring wideTitle = Widen(title);
  const Fitted content = FitToScreen(parent, Widen(text));
  std::vector<std::wstring> captions;
  for (const BoxButton& b : buttons) captions.push_back(Widen(b.caption));
  std::vector<TASKDIALOG_BUTTON> native;
  for (std::size_t i = 0; i < buttons.size(); ++i) native.push_back({buttons[i].id, captions[i].c_str()});

  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof config;
  config.hwndParent = parent;
  config.hInstance = GetModuleHandleW(nullptr);
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (parent ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
  config.pszWindowTitle = wideTitle.c_str();
  config.pszMainIcon = icon == BoxIcon::Error     ? TD_ERROR_ICON
                       : icon == BoxIcon::Warning ? TD_WARNING_ICON
                                                  : TD_INFORMATION_ICON;
  config.pszContent = content.text.c_str();
  config.cxWidth = content.width;  // as wide as its longest line needs, up to the width it was broken to
  config.cButtons = static_cast<UINT>(native.size());
  config.pButtons = native.data();
  config.nDefaultButton = defaultId;
  if (!parent) config.pfCallback = ToFront;
  int pressed = cancelId;
  const auto& controls = CommonControls();
  if (!controls.taskDialog || FAILED(controls.taskDialog(&config, &pressed, nullptr, nullptr))) return cancelId;
  // Esc and the close box answer IDCANCEL whatever the buttons are.
  return pressed == IDCANCEL ? cancelId : pressed;
}

}  // namespace win32
