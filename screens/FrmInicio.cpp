// The welcome screen's design and handlers.
#include "screens/FrmInicio.h"

#include "product/Product.h"
#include "screens/Owner.h"

namespace wiz {

using namespace tk;

const char* const FrmInicio::kWelcomeText =
    "This will install " PRODUCT_NAME " on your computer."
    "\n\r\r\n"
    "It is strongly recommended that you close all other applications you have running before "
    "continuing."
    "\n\r\r\n"
    "Click Next to continue or Cancel to exit setup.";

FrmInicio::FrmInicio(Owner& wizard) : Form(wizard.app, "FrmInicio"), wizard(wizard) {
  Cmssiguiente.onClick = [this] { Cmssiguiente_Click(); };
  Cmdcancelar.onClick = [this] { Cmdcancelar_Click(); };
}

void FrmInicio::Design() {
  Form::Design({.caption = SETUP_WELCOME_TITLE,
                .border = FormBorder::FixedSingle,
                .showInTaskbar = true,
                .icon = "logo",
                .clientWidth = 4860,
                .clientHeight = 4155});
  Picture2.Design({.rect = {3720, 120, 1005, 750}, .tabIndex = 3, .back = kWhite,
                   .picture = "house", .autoSize = true});
  Cmdcancelar.Design({.rect = {3240, 3480, 1455, 495}, .caption = "&Cancel/Cancelar",
                      .tabIndex = 2, .isCancel = true});
  Cmssiguiente.Design({.rect = {1680, 3480, 1455, 495}, .caption = "&Next/Siguiente",
                       .tabIndex = 1, .isDefault = true});
  Label3.Design({.rect = {120, 3120, 4575, 255}, .caption = PRODUCT_NAME " - " SETUP_MAKER,
                 .tabIndex = 5, .align = Align::Center});
  Line1.Design({.from = {120, 2880}, .to = {4680, 2880}});
  Label2.Design({.rect = {120, 120, 3615, 750}, .caption = SETUP_BANNER, .tabIndex = 4,
                 .font = {.face = "Monotype Corsiva", .points = 18, .italic = true},
                 .fore = kRed, .back = kWhite, .align = Align::Center});
  Label1.Design({.rect = {240, 1080, 4455, 1575}, .tabIndex = 0,
                 .back = Color::System(SysColor::ActiveBorder), .align = Align::Left,
                 .multiLine = true});
}

void FrmInicio::OnLoad() { Label1.SetCaption(kWelcomeText); }

void FrmInicio::Cmssiguiente_Click() { wizard.Next(*this); }

void FrmInicio::Cmdcancelar_Click() { Unload(); }

}  // namespace wiz
