// The screens of the wizard, owned in one place, and the order the user walks them in.
#pragma once

#include <string>
#include <vector>

#include "core/flow/Language.h"
#include "install/System.h"
#include "screens/FrmFin.h"
#include "screens/FrmInicio.h"
#include "screens/FrmInstalador.h"
#include "screens/FrmLicencia.h"
#include "screens/Frmbuscar.h"
#include "screens/Frmidioma.h"
#include "screens/Owner.h"

namespace wiz {

// How a screen of the order makes way when the user moves on from it.
enum class Onward {
  Unload,
  Hide,  // kept loaded, hidden, until the run ends
};

// A row of the order: a screen, and what becomes of it when the user moves on.
struct Stop {
  tk::Form* screen;
  Onward onward;
};

// A plain container: the screens, and the order they come in as data. Which
// screen is showing is the toolkit's to know, and when to move on each
// screen's own; the wizard only answers what comes next or before.
struct Wizard : Owner {  // what each screen asks of it, as screens/Owner.h says
  Wizard(tk::Application& app, install::System system, Preset preset = {})
      : Owner(app, system, std::move(preset)) {}
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  flow::Language LanguageCode() override {
    const flow::Language code = flow::ParseLanguageCode(Frmidioma.Label1.Caption());
    if (preset.languageRead) preset.languageRead(code);
    return code;
  }
  void SetRoutePath(const std::string& path) override { FrmInstalador.Txtruta.SetText(path); }

  // On from `from` to the screen after it in the order: that one is shown
  // first (loaded, its load handler run to its end), then `from` goes as its
  // row says. Past the last screen there is none: it goes, then every screen
  // the order kept hidden, and the run ends.
  void Next(tk::Form& from) override;
  // Back from `from` to the screen before it, and `from` is unloaded. The one
  // before is shown first, so that the run never ends in between, unless the
  // order keeps it hidden: loaded throughout, it comes back once `from` has gone.
  void Back(tk::Form& from) override;
  tk::Form& FolderBrowser() override { return Frmbuscar; }

  // Made in this order, which is the order the toolkit knows them in.
  wiz::FrmInicio FrmInicio{*this};
  wiz::Frmidioma Frmidioma{*this};
  wiz::FrmLicencia FrmLicencia{*this};
  wiz::FrmInstalador FrmInstalador{*this};
  wiz::Frmbuscar Frmbuscar{*this};  // opened from the destination screen, outside the order
  wiz::FrmFin FrmFin{*this};

  // The order of the walk, a screen a row; the run starts at the first.
  const std::vector<Stop> order{
      {&FrmInicio, Onward::Unload},
      {&Frmidioma, Onward::Hide},  // its hidden label keeps the language code the later screens read
      {&FrmLicencia, Onward::Unload},
      {&FrmInstalador, Onward::Unload},
      {&FrmFin, Onward::Unload},
  };
};

// The run begins by loading the first screen of the order and showing it,
// centred. Until an install succeeds, ending it counts as cancelled.
void StartRun(Wizard& w);

}  // namespace wiz
