// The destination screen's design and handlers.
#include "screens/FrmInstalador.h"

#include "core/flow/Language.h"
#include "install/Engine.h"
#include "install/Messages.h"
#include "install/Pack.h"
#include "product/Product.h"
#include "screens/Owner.h"

namespace wiz {

using namespace tk;

FrmInstalador::FrmInstalador(Owner& wizard)
    : Form(wizard.app, "FrmInstalador"), wizard(wizard) {
  Timer1.onTick = [this] { Timer1_Tick(); };
  Dir1.onChange = [this] { Dir1_Change(); };
  CmdBuscar.onClick = [this] { CmdBuscar_Click(); };
  CmdInstalar.onClick = [this] { CmdInstalar_Click(); };
}

void FrmInstalador::Design() {
  Form::Design({.border = FormBorder::FixedDialog,
                .showInTaskbar = false,
                .icon = "logo",
                .clientWidth = 6945,
                .clientHeight = 3825});
  File1.Design({.rect = {5400, 1800, 1335, 1065}, .visible = false, .tabIndex = 10,
                .pattern = "*.ref"});
  Dir1.Design({.rect = {5400, 1080, 1335, 540}, .visible = false, .tabIndex = 9});
  Timer1.Design({.interval = 100});
  CmdInstalar.Design({.rect = {2880, 3240, 1215, 495}, .caption = "&Instalar", .tabIndex = 8,
                      .isDefault = true});
  Frame1.Design({.rect = {120, 960, 5055, 2055}, .caption = "Progreso", .tabIndex = 3});
  lbldest.Design({.container = &Frame1, .rect = {240, 1440, 4575, 255}, .tabIndex = 7,
                  .border = true});
  Label3.Design({.container = &Frame1, .rect = {240, 1080, 1575, 255},
                 .caption = "Ubicación de destino:", .tabIndex = 6});
  lblorigen.Design({.container = &Frame1, .rect = {240, 720, 4575, 255}, .tabIndex = 5,
                    .border = true});
  Label2.Design({.container = &Frame1, .rect = {240, 360, 1095, 255}, .caption = "Ruta origen:",
                 .tabIndex = 4});
  CmdBuscar.Design({.rect = {6480, 480, 285, 285}, .caption = "...", .tabIndex = 2});
  Txtruta.Design({.rect = {120, 480, 6255, 285}, .tabIndex = 1});
  Label1.Design({.rect = {120, 120, 6735, 255},
                 .caption = "Introduzca la ruta completa de la ruta en la que quiere instalar el "
                            "objeto. ",
                 .tabIndex = 0, .transparent = true});
  language = flow::Language::Neither;
}

void FrmInstalador::OnLoad() {
  SetCaption(SETUP_TITLE);
  language = wizard.LanguageCode();
  switch (language) {
    case flow::Language::Spanish:
      Label1.SetCaption(
          "Introduzca la ruta completa de la ruta en la que quiere instalar el objeto.");
      Frame1.SetCaption("Progreso");
      Label2.SetCaption("Ruta origen");
      Label3.SetCaption("Ubicación de destino");
      CmdInstalar.SetCaption("&Instalar");
      break;
    case flow::Language::English:
      Label1.SetCaption("Enter the full path of the Route in which you want to install the object.");
      Frame1.SetCaption("Progress");
      Label2.SetCaption("Source File");
      Label3.SetCaption("Destination path");
      CmdInstalar.SetCaption("&Install");
      break;
    case flow::Language::Neither:
      break;
  }
  if (wizard.preset.route) Txtruta.SetText(*wizard.preset.route);
}

void FrmInstalador::Timer1_Tick() {
  CmdInstalar.SetEnabled(!Txtruta.Text().empty());
  Dir1.SetPath(Txtruta.Text());
}

void FrmInstalador::Dir1_Change() { File1.SetPath(Dir1.Path()); }

void FrmInstalador::CmdBuscar_Click() { wizard.FolderBrowser().Show(); }

void FrmInstalador::CmdInstalar_Click() {
  // Nothing can change the text while the handler runs: read once for the whole install.
  const std::string route = Txtruta.Text();
  if (route.empty()) return;  // pressed before the first poll tick: nothing to do
  install::Progress progress;
  progress.copied = [&](std::size_t row) {
    lblorigen.SetCaption(install::kPackFiles[row].caption);
    lbldest.SetCaption(route + install::kPackFiles[row].destination);
    lblorigen.Refresh();
    lbldest.Refresh();
  };
  install::Installer installer(wizard.system, route, std::move(progress), wizard.preset.log,
                               language == flow::Language::English ? language : flow::Language::Spanish);
  const install::InstallResult result = installer.Run();
  App().SetExitCode(install::ExitCode(result));
  if (wizard.preset.installed) wizard.preset.installed(result);
  if (result.outcome != install::Outcome::Installed) {
    // The labels must not suggest that anything was installed; the screen
    // stays, with the route path, to try again.
    lblorigen.SetCaption("");
    lbldest.SetCaption("");
    App().GetBackend().ShowMessage(*this, Peek().caption, install::Message(result, language),
                                   tk::MessageIcon::Error, install::ButtonCaption(install::Button::Ok, language));
    return;
  }
  wizard.Next(*this);
  wizard.FolderBrowser().Unload();  // a browser left open would otherwise outlive the run
}

// Closing would leave the hidden language screen loaded with no window: end the run instead.
void FrmInstalador::OnClose() {
  if (wizard.preset.routeLeft) wizard.preset.routeLeft(Txtruta.Text());
  CloseRun();
}

}  // namespace wiz
