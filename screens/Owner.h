// What a screen may ask of the wizard that owns it: the run's machine and preset, the way on and
// back, and the values the screens share.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/flow/Language.h"
#include "core/toolkit/Application.h"
#include "install/System.h"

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

// The screens see the wizard (wizard/Wizard.h) only through this, so that they need not know the
// container that holds them all.
struct Owner {
  // The install's files and machine come with the wizard, not with the toolkit, which browses only.
  Owner(tk::Application& app, install::System system, Preset preset)
      : app(app), system(system), preset(std::move(preset)) {}

  // The language code that the language screen keeps, read by a screen while it loads.
  virtual flow::Language LanguageCode() = 0;
  // The route path chosen in the folder browser, written into the destination screen.
  virtual void SetRoutePath(const std::string& path) = 0;
  // On from `from` to the screen after it in the order, and back to the one before it.
  virtual void Next(tk::Form& from) = 0;
  virtual void Back(tk::Form& from) = 0;
  // The folder browser, which the destination screen opens outside the order.
  virtual tk::Form& FolderBrowser() = 0;

  tk::Application& app;
  const install::System system;
  const Preset preset;

 protected:
  ~Owner() = default;
};

}  // namespace wiz
