// What a run does, decided once from its command line and the system's language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "core/flow/Language.h"

namespace app {

// A run's part in the hand-off of an uninstall from its entry's own copy of Setup.exe, which cannot
// remove its own running image, to a copy elsewhere (app/Handoff.h).
enum class HandOffPart {
  None,
  Starter,  // the entry's copy: the whole run goes, before anything is opened, to the copy
  Copy,     // that copy: it does the run, gives its code back to the starter, then removes the entry's copy
};

struct Decision {
  Options options;                     // as parsed, the whole line read
  Mode mode = Mode::Install;
  Quiet quiet = Quiet::Wizard;
  // Whether a failure may show a box: not with /VERYSILENT, nor with /SUPPRESSMSGBOXES.
  bool failureBoxes = true;
  // /LANG, the run's one language when given. Without it, uninstall and verify speak their
  // record's and the wizard its language screen's choice, once each is known; until then, and
  // with neither, the system's.
  std::optional<flow::Language> given;
  flow::Language language = flow::Language::Spanish;  // the language the run starts in
  std::optional<std::string> route;                   // /DIR as typed
  // Exit 1 before anything is opened: why, in `language`, and whether the box lists the switches.
  std::optional<std::string> usage;
  bool usageShowsHelp = false;
  HandOffPart handOff = HandOffPart::None;  // known on the host alone (app/Session.h)
};

Decision Decide(const ParsedCommandLine& parsed, flow::Language system);

// The line that the log and the wizard's language choice write: "language: en".
std::string LanguageLine(flow::Language language);

}  // namespace app
