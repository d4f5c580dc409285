// The small window of a /SILENT install: the file being copied, a progress bar and Cancel.
#pragma once

#include <memory>
#include <string>

#include "core/flow/Language.h"
#include "core/toolkit/Application.h"
#include "install/Engine.h"

namespace wiz {

// What the unattended run asks of the window.
struct SilentInstall {
  std::string route;
  flow::Language language = flow::Language::Spanish;
  install::Log* log = nullptr;
  bool noCancel = false;       // no Cancel at all
  bool showFailure = true;     // a message box when the install does not succeed
};

class FrmProgreso : public tk::Form {
 public:
  FrmProgreso(tk::Application& app, install::System system, SilentInstall run);

  tk::Timer Timer1{*this, "Timer1"};  // runs the install, a step a tick
  tk::CommandButton CmdCancelar{*this, "CmdCancelar"};
  tk::ProgressBar Progreso1{*this, "Progreso1"};
  tk::Label lblarchivo{*this, "lblarchivo"};  // the lowest row still copying

  // The install's outcome once the window has gone.
  const install::InstallResult& Outcome() const { return result_; }

  static constexpr int kProgressEnd = 1000;  // the bar's steps, for a smooth fill

 private:
  void Design() override;
  void OnLoad() override;
  void OnClose() override;
  void Timer1_Tick();
  void CmdCancelar_Click();
  void Finish();

  const install::System system_;
  const SilentInstall run_;
  std::unique_ptr<install::Installer> installer_;
  install::InstallResult result_;
};

}  // namespace wiz
