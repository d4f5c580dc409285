// The decision of a run: its mode, how quiet it is, its language and route, and any reason to stop.
#include "app/Decision.h"

#include "install/Messages.h"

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
  if (parsed.error) {
    d.usage = ErrorMessage(*parsed.error, d.language);
    d.usageShowsHelp = true;
  } else if (!o.route && o.mode == Mode::Verify) {
    d.usage = install::UsageText(install::Usage::VerifyNeedsRoute, d.language);
  } else if (!o.route && o.mode == Mode::Install && o.quiet != Quiet::Wizard) {
    d.usage = install::UsageText(install::Usage::UnattendedNeedsRoute, d.language);
  }
  return d;
}

std::string LanguageLine(flow::Language language) {
  return std::string("language: ") + flow::LanguageName(language);
}

}  // namespace app
