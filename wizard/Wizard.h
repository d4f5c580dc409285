// The six screens of the wizard, owned in one place so that each reaches the others by name.
#pragma once

#include <functional>
#include <optional>
#include <string>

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
struct Result;
}

namespace wiz {

// What the command line gives the wizard: a route and a language to start
// from, and the log its install writes to. Read by the screens at each load.
struct Preset {
  std::optional<std::string> route;
  std::optional<flow::Language> language;
  install::Log* log = nullptr;
  std::function<void(const install::Result&)> installed;  // told each Install's outcome
  // Told the language code each time a screen reads it: from the first read on, the choice made.
  std::function<void(flow::Language)> languageRead;
  // Told the route path the destination screen holds as the run ends there without an Install.
  std::function<void(const std::string&)> routeLeft;
};

// A plain container: no flow logic and no state of its own.
struct Wizard {
  // The install's files and machine come with the wizard, not with the toolkit, which browses only.
  Wizard(tk::Application& app, install::System system, Preset preset = {})
      : app(app),
        system(system),
        preset(std::move(preset)),
        FrmInicio(*this),
        Frmidioma(*this),
        FrmLicencia(*this),
        FrmInstalador(*this),
        Frmbuscar(*this),
        FrmFin(*this) {}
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

  tk::Application& app;
  const install::System system;
  const Preset preset;
  wiz::FrmInicio FrmInicio;
  wiz::Frmidioma Frmidioma;
  wiz::FrmLicencia FrmLicencia;
  wiz::FrmInstalador FrmInstalador;
  wiz::Frmbuscar Frmbuscar;
  wiz::FrmFin FrmFin;
};

// The run begins by loading the welcome screen and showing it, centred. Until
// an install succeeds, ending it counts as cancelled.
void StartRun(Wizard& w);

}  // namespace wiz
