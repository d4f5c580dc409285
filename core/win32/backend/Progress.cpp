// The progress bar's peer: the system's own progress control, themed by the manifest's common controls.
#include <windows.h>
#include <commctrl.h>

#include "core/win32/backend/FormWindow.h"

namespace win32 {

namespace {

class ProgressBarPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

  void Mirror(tk::Prop prop) override {
    if (prop == tk::Prop::Progress && hwnd_) ShowPosition();
    else ControlPeer::Mirror(prop);
  }

 protected:
  Native Describe() override { return {PROGRESS_CLASSW}; }
  void Created() override { ShowPosition(); }

 private:
  void ShowPosition() {
    SendMessageW(hwnd_, PBM_SETRANGE32, 0, model_.Peek().max);
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(model_.Peek().position), 0);
  }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeProgressBarPeer(FormWindow& form, tk::Control& model, int id) {
  return std::make_unique<ProgressBarPeer>(form, model, id);
}

}  // namespace win32
