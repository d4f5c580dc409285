// The peers made of STATIC windows: labels, and picture boxes that draw their picture themselves.
#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

namespace {

class LabelPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

  tk::Align TextAlign() const override { return model_.Peek().align; }
  HBRUSH CtlColor(HDC dc) override { return SurfaceColors(dc); }

  void Mirror(tk::Prop prop) override {
    if (prop == tk::Prop::Caption && hwnd_) SetCaption();
    else ControlPeer::Mirror(prop);
  }

 protected:
  Native Describe() override {
    const tk::ControlState& s = model_.Peek();
    // Data shown in a label (a path) keeps its "&", and ends in an ellipsis
    // rather than lose its end out of sight; a caption of the design widens
    // its window instead (Captions.cpp).
    Native n{L"STATIC", SS_NOPREFIX | AlignStyle(s.align), 0, Widen(s.caption)};
    if (ShowsData()) n.style |= SS_PATHELLIPSIS;
    if (s.border) n.style |= SS_SUNKEN;
    return n;
  }
  bool WidensToCaption() const override { return OneLine() && !ShowsData(); }
  UINT CaptionFormat() const override { return DT_NOPREFIX; }  // "&" shows as it is
  int CaptionChrome() const override {
    RECT window, client;  // a bordered label's edge is outside its client area
    GetWindowRect(hwnd_, &window);
    GetClientRect(hwnd_, &client);
    return (window.right - window.left) - client.right;
  }

 private:
  static DWORD AlignStyle(tk::Align align) {
    return align == tk::Align::Center ? SS_CENTER : align == tk::Align::Right ? SS_RIGHT : SS_LEFT;
  }
  bool OneLine() const {
    return !model_.Peek().multiLine && place_.bottom - place_.top < 2 * Fonts().LineHeight(model_.Peek().font);
  }
  // A one-line label laid out with no caption shows what the run fills in: the
  // paths of the destination screen and the folder browser.
  bool ShowsData() const { return OneLine() && model_.Peek().caption.empty(); }

  void SetCaption() {
    std::wstring text = Widen(model_.Peek().caption);
    if (WindowText(hwnd_) == text) return;
    const RECT before = place_;
    SetWindowTextW(hwnd_, text.c_str());
    if (FitsCaption()) FitCaptions();
    if (model_.Peek().transparent) {
      // Nothing of its own behind the text: the form paints that part again,
      // where the label was and where it is now.
      RECT r;
      UnionRect(&r, &before, &place_);
      RedrawWindow(FormHandle(), &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
  }
};

class PictureBoxPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

  // Sized to the picture, where the design asks for it.
  RECT DesignedPlace() const override {
    RECT r = ControlPeer::DesignedPlace();
    const tk::ControlState& s = model_.Peek();
    if (s.autoSize) {
      SIZE size = Pictures().Size(s.picture, Dpi());
      if (size.cx > 0 && size.cy > 0) {
        r.right = r.left + size.cx;
        r.bottom = r.top + size.cy;
      }
    }
    return r;
  }
  HBRUSH CtlColor(HDC dc) override { return SurfaceColors(dc); }
  void DrawItem(const DRAWITEMSTRUCT& di) override {
    FillRect(di.hDC, &di.rcItem, Brushes().For(model_.Peek().back, COLOR_BTNFACE));
    Pictures().Draw(di.hDC, di.rcItem, model_.Peek().picture, Dpi());
  }

 protected:
  Native Describe() override { return {L"STATIC", SS_OWNERDRAW}; }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeLabelPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<LabelPeer>(form, model, id);
}

std::unique_ptr<ControlPeer> MakePictureBoxPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<PictureBoxPeer>(form, model, id);
}

}  // namespace win32
