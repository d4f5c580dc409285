// The test backend: a virtual clock for timers and a record of what would be drawn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/toolkit/Application.h"

namespace headless {

class HeadlessBackend : public tk::Backend {
 public:
  void Attach(tk::Application& app) { app_ = &app; }

  // Moves the virtual clock on, firing every tick that falls due, in order.
  void Advance(long long ms);
  long long Now() const { return now_; }

  struct Message {
    std::string owner, title, text;
    tk::MessageIcon icon;
    std::string button;
  };
  std::vector<Message> messages;
  std::vector<std::string> repaints;  // "FrmInstalador.lblorigen=Sorvane6y.s", in order
  std::vector<std::string> fronts;    // forms brought to the front
  bool ended = false;
  // Runs while a message box is up, as a person could act meanwhile.
  std::function<void()> whileMessageShown;

  void CreateForm(tk::Form&) override {}
  void DestroyForm(tk::Form&) override {}
  void FormChanged(tk::Form& form, tk::Prop prop) override;
  void ControlChanged(tk::Control&, tk::Prop) override {}
  void Repaint(tk::Control& control) override;
  void TimerChanged(tk::Timer& timer, bool running) override;
  void ShowMessage(tk::Form& owner, const std::string& title, const std::string& text,
                   tk::MessageIcon icon, const std::string& button) override;
  void EndRun() override { ended = true; }

 private:
  struct Due {
    tk::Timer* timer;
    long long at;
    long long seq;
  };
  tk::Application* app_ = nullptr;
  long long now_ = 0;
  long long seq_ = 0;
  std::vector<Due> timers_;
};

}  // namespace headless
