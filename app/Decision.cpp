// The decision of a run: its mode, how quiet it is, its language and route, and any reason to stop.
#include "app/Decision.h"

namespace app {

Decision Decide(const ParsedCommandLine& parsed, flow::Language system) {
  const Options& o = parsed.options;
  Decision d;
  d.options = o;
  d.mode = o.mode;
  d.quiet = o.quiet;
  d.failureBoxes = o.quiet != Quiet::VerySilent && !o.suppressMessageBoxes;
  if (o.language != flow::Language::Neither) d.given = o.language;
  d.language = d.given.value_or(system == flow::Language::English ? flow::Language::English : flow::Language::Spanish);
  d.route = o.route;
  const bool english = d.language == flow::Language::English;
  if (parsed.error) {
    d.usage = ErrorMessage(*parsed.error, d.language);
    d.usageShowsHelp = true;
  } else if (!o.route && o.mode == Mode::Verify) {
    d.usage = english ? "Verify needs the route: /VERIFY /DIR=\"path\"."
                      : "La comprobación necesita la ruta: /VERIFY /DIR=\"ruta\".";
  } else if (!o.route && o.mode == Mode::Install && o.quiet != Quiet::Wizard) {
    d.usage = english ? "An unattended install needs the route: /DIR=\"path\"."
                      : "Una instalación desatendida necesita la ruta: /DIR=\"ruta\".";
  }
  return d;
}

std::string LanguageLine(flow::Language language) {
  return std::string("language: ") + flow::LanguageName(language);
}

}  // namespace app
