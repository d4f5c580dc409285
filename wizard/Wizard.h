// The screens of the wizard, owned in one place, and the order the user walks them in.
#pragma once

#include <functional>
#include <optional>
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

namespace install {
class Log;
struct InstallResult;
}

namespace wiz {

// What the command line gives the wizard: a route and a language to start
// from, and the log its install writes to. Read by the screens at each load.
struct Preset {
  std::optional<std::string> route;
  std::optional<flow::Language> language;
  install::Log* log = nullptr;
  std::function<void(const install::InstallResult&)> installed;  // told each Install's outcome
  // Told the language code each time a screen reads it: from the first read on, the choice made.
  std::function<void(flow::Language)> languageRead;
  // Told the route path the destination screen holds as the run ends there without an Install.
  std::function<void(const std::string&)> routeLeft;
};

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
struct Wizard {
  // The install's files and machine come with the wizard, not with the toolkit, which browses only.
  Wizard(tk::Application& app, install::System system, Preset preset = {})
      : app(app), system(system), preset(std::move(preset)) {}
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  // The language code that the language screen keeps, read by a screen while it loads.
  flow::Language LanguageCode() {
    const flow::Language code = flow::ParseLanguageCode(Frmidioma.Label1.Caption());
    if (preset.languageRead) preset.languageRead(code);
    return code;
  }
  // The route path chosen in the folder browser, written into the destination screen.
  void SetRoutePath(const std::string& path) { FrmInstalador.Txtruta.SetText(path); }

  // On from `from` to the screen after it in the order: that one is shown
  // first (loaded, its load handler run to its end), then `from` goes as its
  // row says. Past the last screen there is none: it goes, then every screen
  // the order kept hidden, and the run ends.
  void Next(tk::Form& from);
  // Back from `from` to the screen before it, and `from` is unloaded. The one
  // before is shown first, so that the run never ends in between, unless the
  // order keeps it hidden: loaded throughout, it comes back once `from` has gone.
  void Back(tk::Form& from);

  tk::Application& app;
  const install::System system;
  const Preset preset;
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
