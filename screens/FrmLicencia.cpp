// The licence screen's design and handlers, and the reading of the licence file.
#include "screens/FrmLicencia.h"

#include "core/files/TextFile.h"
#include "core/flow/Language.h"
#include "install/Messages.h"
#include "product/Product.h"
#include "screens/Owner.h"

namespace wiz {

using namespace tk;

FrmLicencia::FrmLicencia(Owner& wizard) : Form(wizard.app, "FrmLicencia"), wizard(wizard) {
  Timer1.onTick = [this] { Timer1_Tick(); };
  Cmdatras.onClick = [this] { Cmdatras_Click(); };
  cmdsiguiente.onClick = [this] { cmdsiguiente_Click(); };
}

void FrmLicencia::Design() {
  Form::Design({.border = FormBorder::FixedSingle,
                .showInTaskbar = true,
                .icon = "logo",
                .clientWidth = 6915,
                .clientHeight = 3795});
  Timer1.Design({.interval = 100});
  Cmdatras.Design({.rect = {5640, 3240, 1215, 495}, .tabIndex = 4});
  cmdsiguiente.Design({.rect = {4320, 3240, 1215, 495}, .tabIndex = 3, .isDefault = true});
  Op2.Design({.rect = {240, 2760, 6375, 375}, .tabIndex = 2});
  Op1.Design({.rect = {240, 2400, 6375, 255}, .tabIndex = 1});
  txtlicencia.Design({.rect = {120, 240, 6615, 1935}, .tabIndex = 0, .multiLine = true,
                      .vScroll = true, .locked = true});
  licenceUnreadable = false;
}

void FrmLicencia::OnLoad() {
  Op2.SetValue(true);
  cmdsiguiente.SetEnabled(false);
  switch (wizard.LanguageCode()) {
    case flow::Language::Spanish:
      SetCaption(SETUP_LICENCE_TITLE_ES);
      Op1.SetCaption("Acepto la licencia");
      Op2.SetCaption("No acepto la licencia");
      cmdsiguiente.SetCaption("&Siguiente");
      Cmdatras.SetCaption("&Atras");
      LoadLicence("Licence_es.lic", true);
      break;
    case flow::Language::English:
      SetCaption(SETUP_LICENCE_TITLE_EN);
      Op1.SetCaption("I'm agree");
      Op2.SetCaption("i'm NOT agree");
      cmdsiguiente.SetCaption("&Next");
      Cmdatras.SetCaption("&Back");
      LoadLicence("Licence_en.lic", false);
      break;
    case flow::Language::Neither:
      break;
  }
}

// Every line followed by CR LF, built once and set once: the user sees what a
// line-by-line append would show, since the load never yields, without its
// quadratic cost.
void FrmLicencia::LoadLicence(const std::string& fileName, bool spanish) {
  files::Browsing& fs = App().Browsing();
  std::string path = fs.AppFolder() + "\\" + fileName;
  auto file = files::TextFile::Open(fs, path, kLicenceLimit);
  if (!file.ok()) {
    licenceUnreadable = true;
    txtlicencia.SetText(UnreadableMessage(path, file.error, spanish));
    return;
  }
  std::string text;
  // The lines hold no more than the decoded text, each plus CR LF: one allocation.
  text.reserve(file.value->TextLength() + 2 * file.value->LineCount());
  while (!file.value->AtEnd()) {
    std::string_view line = file.value->ReadLine();
    text.append(line);
    text += "\r\n";
  }
  txtlicencia.SetText(text);
}

std::string FrmLicencia::UnreadableMessage(const std::string& path, const files::Error& error,
                                           bool spanish) {
  std::string reason =
      error.reason.empty() ? "Error " + std::to_string(error.code) + "." : error.reason;
  // Past the limit, the reason is the wizard's own, not the system's.
  if (error.code == files::codes::kFileTooLarge)
    reason = install::Describe(install::PastLimit(path, kLicenceLimit),
                               spanish ? flow::Language::Spanish : flow::Language::English);
  if (spanish) {
    return "No se ha podido leer el archivo de licencia:\r\n" + path + "\r\n\r\nMotivo: " +
           reason +
           "\r\n\r\nSin leer la licencia no es posible aceptarla ni continuar con la "
           "instalación. Compruebe que el archivo está junto al programa de instalación; "
           "se leerá de nuevo al volver a esta pantalla.";
  }
  return "The licence file could not be read:\r\n" + path + "\r\n\r\nReason: " + reason +
         "\r\n\r\nThe licence must be read before it can be accepted, so the installation "
         "cannot continue. Check that the file is beside the setup program; it is read again "
         "when you come back to this screen.";
}

void FrmLicencia::Timer1_Tick() { cmdsiguiente.SetEnabled(Op1.Value() && !licenceUnreadable); }

void FrmLicencia::Cmdatras_Click() { wizard.Back(*this); }

void FrmLicencia::cmdsiguiente_Click() { wizard.Next(*this); }

// Closing would leave the hidden language screen loaded with no window: end the run instead.
void FrmLicencia::OnClose() { CloseRun(); }

}  // namespace wiz
