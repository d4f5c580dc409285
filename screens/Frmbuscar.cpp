// The folder browser's design and handlers.
#include "screens/Frmbuscar.h"

#include "core/files/Browsing.h"
#include "core/flow/Language.h"
#include "screens/Owner.h"

namespace wiz {

using namespace tk;

Frmbuscar::Frmbuscar(Owner& wizard) : Form(wizard.app, "Frmbuscar"), wizard(wizard) {
  Timer1.onTick = [this] { Timer1_Tick(); };
  Drive1.onChange = [this] { Drive1_Change(); };
  Dir1.onChange = [this] { Dir1_Change(); };
  CmdAceptar.onClick = [this] { CmdAceptar_Click(); };
  Cmdcancelar.onClick = [this] { Cmdcancelar_Click(); };
}

void Frmbuscar::Design() {
  Form::Design({.border = FormBorder::FixedDialog,
                .showInTaskbar = false,
                .icon = "logo",
                .clientWidth = 6945,
                .clientHeight = 3825});
  Timer1.Design({.interval = 100});
  Cmdcancelar.Design({.rect = {5640, 3240, 1215, 495}, .tabIndex = 5, .isCancel = true});
  CmdAceptar.Design({.rect = {4320, 3240, 1215, 495}, .tabIndex = 4, .isDefault = true});
  Dir1.Design({.rect = {120, 600, 6735, 1890}, .tabIndex = 1});
  Drive1.Design({.rect = {120, 120, 6735, 315}, .tabIndex = 0});
  lblruta.Design({.rect = {720, 2640, 6135, 255}, .tabIndex = 3});
  Label1.Design({.rect = {120, 2640, 495, 255}, .caption = "Ruta:", .tabIndex = 2});
}

void Frmbuscar::OnLoad() {
  switch (wizard.LanguageCode()) {
    case flow::Language::Spanish:
      SetCaption("Buscar Ruta");
      Label1.SetCaption("Ruta:");
      CmdAceptar.SetCaption("&Aceptar");
      Cmdcancelar.SetCaption("&Cancelar");
      break;
    case flow::Language::English:
      SetCaption("Search Path");
      Label1.SetCaption("Path:");
      CmdAceptar.SetCaption("&Ok");
      Cmdcancelar.SetCaption("&Cancel");
      break;
    case flow::Language::Neither:
      break;
  }
}

void Frmbuscar::Timer1_Tick() { CmdAceptar.SetEnabled(!lblruta.Caption().empty()); }

// A drive that is not ready sends the list back to C:, which raises this
// handler once more, now for C:.
void Frmbuscar::Drive1_Change() {
  if (IsDriveReady(Drive1.Drive())) {
    Dir1.SetPath(Drive1.Drive());
  } else {
    Drive1.SetDrive("C:\\");
  }
}

void Frmbuscar::Dir1_Change() { lblruta.SetCaption(Dir1.Path()); }

void Frmbuscar::CmdAceptar_Click() {
  wizard.SetRoutePath(lblruta.Caption());
  Unload();
}

void Frmbuscar::Cmdcancelar_Click() { Unload(); }

// The close box acts as Cancel.
void Frmbuscar::OnClose() { Cmdcancelar_Click(); }

bool Frmbuscar::IsDriveReady(const std::string& drive) {
  return App().Browsing().IsDriveReady(drive);
}

}  // namespace wiz
