// The finish screen's design and handlers.
#include "screens/FrmFin.h"

#include "core/flow/Language.h"
#include "product/Product.h"
#include "screens/Owner.h"

namespace wiz {

using namespace tk;

FrmFin::FrmFin(Owner& wizard) : Form(wizard.app, "FrmFin"), wizard(wizard) {
  Cmdfinalizar.onClick = [this] { Cmdfinalizar_Click(); };
}

void FrmFin::Design() {
  Form::Design({.border = FormBorder::FixedSingle,
                .showInTaskbar = true,
                .icon = "logo_fin",
                .clientWidth = 4890,
                .clientHeight = 2685});
  Picture2.Design({.rect = {3720, 120, 1005, 750}, .tabIndex = 2, .back = kWhite,
                   .picture = "house", .autoSize = true});
  Cmdfinalizar.Design({.rect = {1800, 2040, 1215, 495}, .tabIndex = 0, .isDefault = true});
  Label2.Design({.rect = {120, 120, 3615, 750}, .caption = SETUP_BANNER, .tabIndex = 3,
                 .font = {.face = "Monotype Corsiva", .points = 18, .italic = true},
                 .fore = kRed, .back = kWhite, .align = Align::Center});
  Label1.Design({.rect = {240, 960, 4455, 855}, .tabIndex = 1, .align = Align::Left,
                 .multiLine = true});
}

void FrmFin::OnLoad() {
  SetCaption(SETUP_TITLE);
  switch (wizard.LanguageCode()) {
    case flow::Language::Spanish:
      Label1.SetCaption(
          "La instalación a finalizado correctamente. Haga Click en Finalizar para salir del "
          "Setup.");
      Cmdfinalizar.SetCaption("&Finalizar");
      break;
    case flow::Language::English:
      Label1.SetCaption(
          "The installation had concluded correctly. Click in Exit to leave the Setup.");
      Cmdfinalizar.SetCaption("&Exit");
      break;
    case flow::Language::Neither:
      break;
  }
}

// The end of the order: this screen goes, then the language screen kept hidden until now.
void FrmFin::Cmdfinalizar_Click() { wizard.Next(*this); }

// Closing would leave the hidden language screen loaded with no window: end the run instead.
void FrmFin::OnClose() { CloseRun(); }

}  // namespace wiz
