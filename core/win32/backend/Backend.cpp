// The backend's registry of form windows, its message loop and its modal messages.
#include "core/win32/backend/Backend.h"

#include <algorithm>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Dpi.h"
#include "core/win32/backend/FormWindow.h"
#include "core/win32/backend/Boxes.h"

namespace win32 {

Backend::Backend() {
  FormWindow::RegisterFormClass();
  // Hidden and never shown: forms that stay out of the task bar are owned by it.
  owner_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

Backend::~Backend() {
  windows_.clear();
  detached_.clear();
  if (owner_) DestroyWindow(owner_);
}

FormWindow* Backend::Find(const tk::Form& form) const {
  for (const auto& [model, w] : windows_)
    if (model == &form) return w.get();
  return nullptr;
}

HWND Backend::WindowOf(const tk::Form& form) const {
  FormWindow* w = Find(form);
  return w ? w->Handle() : nullptr;
}

HWND Backend::WindowOf(const tk::Control& control) const {
  FormWindow* w = Find(control.Owner());
  return w ? w->HandleOf(control) : nullptr;
}

// ---- tk::Backend ----

void Backend::CreateForm(tk::Form& form) {
  // A form loaded again while its old window still waits to go gets a new window.
  DestroyForm(form);
  // Every form is owned by the hidden window; WS_EX_APPWINDOW gives the task bar
  // button to those that ask for one.
  windows_.emplace_back(&form, std::make_unique<FormWindow>(*this, form, owner_));
}

void Backend::DestroyForm(tk::Form& form) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& row) { return row.first == &form; });
  if (it == windows_.end()) return;
  it->second->Detach();
  // The window may be the one whose message is being handled: it goes when that ends.
  detached_.push_back(std::move(it->second));
  windows_.erase(it);
}

void Backend::FormChanged(tk::Form& form, tk::Prop prop) {
  FormWindow* w = Find(form);
  if (!w) return;
  switch (prop) {
    case tk::Prop::Caption: w->MirrorCaption(); break;
    case tk::Prop::Visible: form.IsVisible() ? w->Show() : w->Hide(); break;
    case tk::Prop::Front: w->BringToFront(); break;
    default: break;
  }
}

void Backend::ControlChanged(tk::Control& control, tk::Prop prop) {
  if (FormWindow* w = Find(control.Owner())) w->Mirror(control, prop);
}

void Backend::Repaint(tk::Control& control) {
  if (FormWindow* w = Find(control.Owner())) w->Repaint(control);
}

void Backend::TimerChanged(tk::Timer& timer, bool running) {
  if (FormWindow* w = Find(timer.Owner())) w->SetTimerRunning(timer, running);
}

void Backend::ShowMessage(tk::Form& owner, const std::string& title, const std::string& text,
                          tk::MessageIcon icon, const std::string& button) {
  FormWindow* w = Find(owner);
  HWND parent = w && IsWindowVisible(w->Handle()) ? w->Handle() : active_;
  ShowBox(parent, title, text, icon == tk::MessageIcon::Error ? BoxIcon::Error : BoxIcon::Information,
          {{IDOK, button}}, IDOK, IDOK);
}

void Backend::EndRun() {
  ended_ = true;
  PostQuitMessage(0);
}

// ---- for the form windows ----

void Backend::Post(tk::Event event) {
  if (app_) app_->Post(std::move(event));
}

void Backend::SetActive(HWND form, bool active) {
  if (active) active_ = form;
  else if (active_ == form) active_ = nullptr;
}

// ---- the loop ----

bool Backend::Dispatch(MSG& msg) {
  if (msg.message == WM_QUIT) return false;
  HWND active = active_;
  FormWindow* form = nullptr;
  for (auto& [model, w] : windows_)
    if (w->Handle() == active) form = w.get();
  bool handled = false;
  if (form && !form->Detached()) {
    handled = form->PreTranslate(msg) || IsDialogMessageW(active, &msg);
  }
  if (!handled) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ReapDetached();
  return true;
}

void Backend::ReapDetached() {
  // No window procedure of ours is on the stack between two messages of the loop.
  if (!detached_.empty()) {
    for (auto& w : detached_)
      if (w->Handle() == active_) active_ = nullptr;
    detached_.clear();
  }
}

int Backend::RunMessageLoop() {
  if (ended_) return 0;
  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 1;
    Dispatch(msg);
  }
}

void Backend::ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!Dispatch(msg)) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for the loop that ends the run
      break;
    }
  }
  ReapDetached();
}

}  // namespace win32
