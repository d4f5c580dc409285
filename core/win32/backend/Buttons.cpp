// The peers made of BUTTON windows: push buttons, option buttons and the frames that group them.
#include "core/win32/Strings.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"

namespace win32 {

namespace {

// What a control draws beside its text, in pixels at 96 DPI: a push button's edges,
// margins and focus rectangle; an option's round box, its gap and focus rectangle;
// a frame's indent on either side of its caption.
constexpr int kButtonChrome = 12;
constexpr int kOptionChrome = 20;
constexpr int kFrameChrome = 18;

class CommandButtonPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

  bool TakesFocus() const override { return true; }
  tk::Align TextAlign() const override { return tk::Align::Center; }
  void OnCommand(int code) override {
    if (code == BN_CLICKED) Post({tk::Event::Type::Click, &model_});
  }

 protected:
  Native Describe() override {
    const tk::ControlState& s = model_.Peek();
    return {L"BUTTON", static_cast<DWORD>(s.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, Widen(s.caption)};
  }
  bool WidensToCaption() const override { return true; }
  int CaptionChrome() const override { return Scale(kButtonChrome, Dpi()); }
};

// Options of one container form one group for the arrow keys, and the group
// has one tab stop: on its chosen option, or on its first when none is chosen.
class OptionButtonPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

  bool GroupsWith(const ControlPeer& previous) const override {
    return IsOption(previous) && previous.Model().Peek().container == model_.Peek().container;
  }
  void FormCreated() override {
    if (hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_GROUP)) UpdateTabStops();
  }
  HBRUSH CtlColor(HDC dc) override { return SurfaceColors(dc); }

  void Mirror(tk::Prop prop) override {
    if (prop != tk::Prop::Value) return ControlPeer::Mirror(prop);
    if (!hwnd_) return;
    ShowCheck();
    UpdateTabStops();
  }

  void OnCommand(int code) override {
    if (code != BN_CLICKED) return;
    bool queued = Queuing();
    Post({tk::Event::Type::Select, &model_});
    if (queued || Detached()) return;
    // The model may have refused it: every option shows the model's choice again.
    for (const auto& peer : Peers())
      if (IsOption(*peer)) peer->Mirror(tk::Prop::Value);
  }

 protected:
  Native Describe() override { return {L"BUTTON", BS_AUTORADIOBUTTON, 0, Widen(model_.Peek().caption)}; }
  void Created() override { ShowCheck(); }
  bool WidensToCaption() const override { return true; }
  int CaptionChrome() const override { return Scale(kOptionChrome, Dpi()); }

 private:
  // Without RTTI in the Win32 build, the model says which peers are options.
  static bool IsOption(const ControlPeer& peer) { return peer.Model().GetKind() == tk::Kind::OptionButton; }

  void ShowCheck() {
    WPARAM want = model_.Peek().value ? BST_CHECKED : BST_UNCHECKED;
    if (static_cast<WPARAM>(SendMessageW(hwnd_, BM_GETCHECK, 0, 0)) != want)
      SendMessageW(hwnd_, BM_SETCHECK, want, 0);
  }

  // The options made in a row with this one, from the one that starts the group.
  void UpdateTabStops() {
    const auto& peers = Peers();
    auto starts = [&](std::size_t k) {
      return (GetWindowLongPtrW(peers[k]->Handle(), GWL_STYLE) & WS_GROUP) != 0;
    };
    std::size_t first = 0;
    while (peers[first].get() != this) ++first;
    while (first > 0 && !starts(first)) --first;
    std::size_t end = first + 1;
    while (end < peers.size() && IsOption(*peers[end]) && peers[end]->Handle() && !starts(end)) ++end;
    std::size_t stop = first;
    for (std::size_t k = first; k < end; ++k)
      if (peers[k]->Model().Peek().value) {
        stop = k;
        break;
      }
    for (std::size_t k = first; k < end; ++k) {
      HWND option = peers[k]->Handle();
      LONG_PTR style = GetWindowLongPtrW(option, GWL_STYLE);
      LONG_PTR want = k == stop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP);
      if (want != style) SetWindowLongPtrW(option, GWL_STYLE, want);
    }
  }
};

class FramePeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

  bool HoldsOthers() const override { return true; }
  HBRUSH CtlColor(HDC dc) override { return SurfaceColors(dc); }

 protected:
  Native Describe() override { return {L"BUTTON", BS_GROUPBOX, 0, Widen(model_.Peek().caption)}; }
  bool WidensToCaption() const override { return true; }
  int CaptionChrome() const override { return Scale(kFrameChrome, Dpi()); }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeCommandButtonPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<CommandButtonPeer>(form, model, id);
}

std::unique_ptr<ControlPeer> MakeOptionButtonPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<OptionButtonPeer>(form, model, id);
}

std::unique_ptr<ControlPeer> MakeFramePeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<FramePeer>(form, model, id);
}

}  // namespace win32
