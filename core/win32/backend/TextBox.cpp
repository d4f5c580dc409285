// The text box's peer: an EDIT window whose every change the user makes is the model's new text.
#include <windows.h>

#include "core/win32/Strings.h"
#include "core/win32/backend/CommonControls.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

namespace {

// A multi-line box keeps its caret and scroll position when tabbed into,
// instead of the dialog manager selecting all and scrolling to the end.
LRESULT CALLBACK KeepSelection(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  LRESULT result = CommonControls().defaultProc(hwnd, msg, wp, lp);
  if (msg == WM_GETDLGCODE) result &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
  return result;
}

class TextBoxPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

  bool TakesFocus() const override { return true; }

  void Mirror(tk::Prop prop) override {
    if (prop == tk::Prop::Text && hwnd_) WriteText(model_.Peek().text);
    else ControlPeer::Mirror(prop);
  }

  void OnCommand(int code) override {
    if (code == EN_CHANGE && !Writing())
      Post({tk::Event::Type::TextInput, &model_, nullptr, Narrow(WindowText(hwnd_))});
  }

  HBRUSH CtlColor(HDC dc) override {
    const tk::ControlState& s = model_.Peek();
    // A locked box reads like a page, white, not like a disabled one.
    if (!s.enabled) return nullptr;
    SetTextColor(dc, ResolveColor(s.fore, COLOR_WINDOWTEXT));
    SetBkColor(dc, ResolveColor(s.back, COLOR_WINDOW));
    return Brushes().For(s.back, COLOR_WINDOW);
  }

 protected:
  Native Describe() override {
    const tk::ControlState& s = model_.Peek();
    Native n{L"EDIT", 0, WS_EX_CLIENTEDGE};
    n.style |= s.align == tk::Align::Center ? ES_CENTER : s.align == tk::Align::Right ? ES_RIGHT : ES_LEFT;
    n.style |= s.multiLine ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
    if (s.vScroll) n.style |= WS_VSCROLL;
    if (s.locked) n.style |= ES_READONLY;
    return n;
  }

  void Created() override {
    // The largest limit there is: a licence of many megabytes fits whole.
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
    if (model_.Peek().multiLine && CommonControls().subclass) CommonControls().subclass(hwnd_, KeepSelection, 1, 0);
    WriteText(model_.Peek().text);
  }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeTextBoxPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<TextBoxPeer>(form, model, id);
}

}  // namespace win32
