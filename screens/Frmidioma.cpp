// The language screen's design and handlers; its poll tick does all the work.
#include "screens/Frmidioma.h"

#include <string>

#include "product/Product.h"
#include "screens/Owner.h"

namespace wiz {

using namespace tk;

Frmidioma::Frmidioma(Owner& wizard) : Form(wizard.app, "Frmidioma"), wizard(wizard) {
  Timer1.onTick = [this] { Timer1_Tick(); };
  cmdsiguiente.onClick = [this] { cmdsiguiente_Click(); };
  Cmdatras.onClick = [this] { Cmdatras_Click(); };
}

void Frmidioma::Design() {
  Form::Design({.caption = SETUP_LANGUAGE_TITLE,
                .border = FormBorder::FixedSingle,
                .showInTaskbar = true,
                .icon = "logo",
                .clientWidth = 4395,
                .clientHeight = 2730});
  Cmdatras.Design({.rect = {2400, 2040, 1215, 495}, .tabIndex = 7});
  cmdsiguiente.Design({.rect = {840, 2040, 1215, 495}, .tabIndex = 3, .isDefault = true});
  Frame1.Design({.rect = {120, 120, 4095, 1575}, .caption = "Idioma / Language", .tabIndex = 0});
  Picture1[1].Design({.container = &Frame1, .rect = {240, 960, 480, 480}, .tabIndex = 6,
                      .picture = "uk_flag", .autoSize = true});
  Picture1[0].Design({.container = &Frame1, .rect = {240, 480, 480, 480}, .tabIndex = 5,
                      .picture = "spanish_flag", .autoSize = true});
  Timer1.Design({.container = &Frame1, .interval = 50});
  const Color windowText = Color::System(SysColor::WindowText);
  O2.Design({.container = &Frame1, .rect = {960, 960, 1695, 375}, .caption = "English / English",
             .tabIndex = 2, .fore = windowText, .back = kLightGrey});
  O1.Design({.container = &Frame1, .rect = {960, 480, 1695, 375}, .caption = "Español / Spanish",
             .tabIndex = 1, .fore = windowText, .back = kLightGrey});
  Label1.Design({.container = &Frame1, .rect = {3480, 960, 375, 255}, .visible = false,
                 .tabIndex = 4});
  idioma = 0;
}

void Frmidioma::OnLoad() {
  // A language given on the command line is chosen afresh at each load.
  if (wizard.preset.language == flow::Language::English) O2.SetValue(true);
  else O1.SetValue(true);
}

void Frmidioma::Timer1_Tick() {
  if (O1.Value()) {
    cmdsiguiente.SetCaption("&Siguiente");
    Cmdatras.SetCaption("&Atras");
    idioma = 0;
  } else {
    cmdsiguiente.SetCaption("&Next");
    Cmdatras.SetCaption("&Back");
    idioma = 1;
  }
  Label1.SetCaption(std::to_string(idioma));
}

void Frmidioma::cmdsiguiente_Click() { wizard.Next(*this); }

void Frmidioma::Cmdatras_Click() { wizard.Back(*this); }

}  // namespace wiz
