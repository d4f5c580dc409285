// The /SILENT window: steps the install engine on its timer, so input is handled between chunks.
#include "screens/FrmProgreso.h"

#include "install/Messages.h"
#include "install/Pack.h"
#include "product/Product.h"

namespace wiz {

using namespace tk;

namespace {

bool English(const SilentInstall& run) { return run.language == flow::Language::English; }

constexpr int kBarBottom = 765;  // twips: where the progress bar ends

}  // namespace

FrmProgreso::FrmProgreso(tk::Application& app, install::System system, SilentInstall run)
    : Form(app, "FrmProgreso"), system_(system), run_(std::move(run)) {
  Timer1.onTick = [this] { Timer1_Tick(); };
  CmdCancelar.onClick = [this] { CmdCancelar_Click(); };
}

void FrmProgreso::Design() {
  Form::Design({.caption = SETUP_TITLE,
                .border = FormBorder::FixedDialog,
                .showInTaskbar = true,
                .icon = "logo",
                .clientWidth = 5400,
                // Without Cancel the window ends below the bar, with the margin it has above the text.
                .clientHeight = run_.noCancel ? kBarBottom + 120 : 1560});
  Timer1.Design({.interval = 10});
  CmdCancelar.Design({.rect = {4065, 945, 1215, 495},
                      .caption = English(run_) ? "&Cancel" : "&Cancelar",
                      .visible = !run_.noCancel, .tabIndex = 2, .isCancel = true});
  Progreso1.Design({.rect = {120, kBarBottom - 285, 5160, 285}, .tabIndex = 1, .max = kProgressEnd});
  lblarchivo.Design({.rect = {120, 120, 5160, 255}, .tabIndex = 0});
  installer_.reset();
  result_ = {};
}

void FrmProgreso::OnLoad() {
  install::Progress progress;
  progress.copying = [this](std::size_t row) {
    // Where in the route, since the two textures share one name.
    lblarchivo.SetCaption((English(run_) ? "Copying " : "Copiando ") +
                          std::string(install::kPackFiles[row].destination + 1));
  };
  progress.bytes = [this](std::uint64_t done, std::uint64_t total) {
    Progreso1.SetPosition(total ? static_cast<int>(done * kProgressEnd / total) : 0);
  };
  progress.placing = [this] {
    // From here on the route changes: the files go in place whatever is pressed.
    CmdCancelar.SetEnabled(false);
    lblarchivo.SetCaption(English(run_) ? "Putting the files in place" : "Colocando los archivos");
  };
  installer_ = std::make_unique<install::Installer>(system_, run_.route, std::move(progress),
                                                   run_.log, run_.language);
}

void FrmProgreso::Timer1_Tick() {
  if (!installer_) return;  // finished: the window is on its way out
  // One step: the rows copy on their own workers, and a step waits for them at most
  // Installer::kStepWait ms, so that Cancel and the window answer within it.
  if (!installer_->Step()) return Finish();
}

void FrmProgreso::CmdCancelar_Click() {
  if (installer_ && !installer_->Placing()) installer_->Cancel();
}

// The close box cancels as Cancel does, and only where Cancel is offered.
void FrmProgreso::OnClose() {
  if (!run_.noCancel) CmdCancelar_Click();
}

void FrmProgreso::Finish() {
  result_ = installer_->Outcome();
  installer_.reset();  // the route's lock goes with the run
  App().SetExitCode(install::ExitCode(result_));
  // The user who cancelled knows it; a refusal or a failure is told once.
  const bool failed = result_.outcome == install::Outcome::Refused ||
                      result_.outcome == install::Outcome::Failed;
  if (failed && run_.showFailure)
    App().GetBackend().ShowMessage(*this, Peek().caption, install::Message(result_, run_.language),
                                   MessageIcon::Error, install::ButtonCaption(install::Button::Ok, run_.language));
  Unload();
}

}  // namespace wiz
