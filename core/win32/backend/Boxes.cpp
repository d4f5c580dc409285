// The task dialog behind every box, from the common controls v6 that the manifest activates.
#include "core/win32/backend/Boxes.h"

#include <commctrl.h>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/MessageText.h"

namespace win32 {

namespace {

// A box is as wide as its longest line: no line of it may be wider than 60 % of its monitor's work
// area, in the message font at that monitor's DPI. Only the box's text is broken; the model and the
// log keep paths whole.
std::wstring FitToScreen(HWND parent, const std::wstring& text) {
  RECT work = WorkArea(MonitorBeside(parent));
  const int widest = (work.right - work.left) * 6 / 10;
  LOGFONTW lf = MessageFont(WindowDpi(parent));
  GdiObject<HFONT> font(CreateFontIndirectW(&lf));
  WindowDc dc(nullptr);
  if (!font.Get() || !dc.Get() || widest <= 0) return text;
  ScopedSelect select(dc.Get(), font.Get());
  return BreakLongLines(text, [&](std::wstring_view line) {
    INT fit = 0;
    SIZE size{};
    if (!GetTextExtentExPointW(dc.Get(), line.data(), static_cast<int>(line.size()), widest, &fit, nullptr, &size))
      return line.size();  // unmeasured: as the box would have shown it
    return static_cast<std::size_t>(fit);
  });
}

// A box with no owner comes up in front of whatever the user is looking at.
HRESULT CALLBACK ToFront(HWND box, UINT notification, WPARAM, LPARAM, LONG_PTR) {
  if (notification == TDN_CREATED) SetForegroundWindow(box);
  return S_OK;
}

}  // namespace

int ShowBox(HWND parent, const std::string& title, const std::string& text, BoxIcon icon,
            const std::vector<BoxButton>& buttons, int defaultId, int cancelId) {
  const std::wstring wideTitle = Widen(title), content = FitToScreen(parent, Widen(text));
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
  config.pszContent = content.c_str();
  config.cButtons = static_cast<UINT>(native.size());
  config.pButtons = native.data();
  config.nDefaultButton = defaultId;
  if (!parent) config.pfCallback = ToFront;
  int pressed = cancelId;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return cancelId;
  // Esc and the close box answer IDCANCEL whatever the buttons are.
  return pressed == IDCANCEL ? cancelId : pressed;
}

}  // namespace win32
