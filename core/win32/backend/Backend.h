// The Win32 backend of the screen toolkit: native windows that mirror the model.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/toolkit/Application.h"
#include "core/win32/backend/Pictures.h"

namespace win32 {

class FormWindow;

class Backend : public tk::Backend {
 public:
  Backend();  // registers the form class and makes the hidden window that owns every form
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  ~Backend() override;

  // The model the native input goes to; set once, before the run starts.
  void Attach(tk::Application& app) { app_ = &app; }

  // Pumps messages until the run ends; returns the exit code. Returns at once
  // when the run ended before the loop began.
  int RunMessageLoop();
  // Handles what is queued now and returns (tests, and a run still starting).
  void ProcessPendingMessages();

  // For tests and tools: the native window of a form or control, or nullptr.
  HWND WindowOf(const tk::Form& form) const;
  HWND WindowOf(const tk::Control& control) const;

  // ---- tk::Backend ----
  void CreateForm(tk::Form& form) override;
  void DestroyForm(tk::Form& form) override;
  void FormChanged(tk::Form& form, tk::Prop prop) override;
  void ControlChanged(tk::Control& control, tk::Prop prop) override;
  void Repaint(tk::Control& control) override;
  void TimerChanged(tk::Timer& timer, bool running) override;
  void ShowMessage(tk::Form& owner, const std::string& title, const std::string& text,
                   tk::MessageIcon icon, const std::string& button) override;
  void EndRun() override;

  // ---- for the form windows ----
  void Post(tk::Event event);
  bool Queuing() const { return app_ && app_->InHandler(); }
  PictureSet& Pictures() { return pictures_; }
  void SetActive(HWND form, bool active);
  HWND ActiveForm() const { return active_; }

 private:
  FormWindow* Find(const tk::Form& form) const;
  bool Dispatch(MSG& msg);
  void ReapDetached();

  tk::Application* app_ = nullptr;
  HWND owner_ = nullptr;
  HWND active_ = nullptr;
  bool ended_ = false;
  PictureSet pictures_;
  // Each loaded form and its window: a handful, looked up by walking them.
  std::vector<std::pair<const tk::Form*, std::unique_ptr<FormWindow>>> windows_;
  // Unloaded forms whose windows wait for the message in hand to finish.
  std::vector<std::unique_ptr<FormWindow>> detached_;
};

}  // namespace win32
