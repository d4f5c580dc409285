// Setup.exe's switches: parsing the raw command line, the help text and the exit codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/flow/Language.h"

namespace app {

// How much the run shows. /SILENT with /VERYSILENT (or /S): the quieter wins.
enum class Quiet { Wizard, Silent, VerySilent };

enum class Mode {
  Install,
  UninstallByRoute,  // /UNINSTALL with /DIR
  UninstallByEntry,  // /UNINSTALL=<16 hex digits>
  Verify,            // /VERIFY, with or without /DIR
  Help,              // /? or /HELP, whatever else the line holds
};

struct Options {
  Mode mode = Mode::Install;
  Quiet quiet = Quiet::Wizard;
  std::optional<std::string> route;                    // /DIR= or /D=, the last one given
  flow::Language language = flow::Language::Neither;  // Neither: not given
  bool log = false;                                    // /LOG
  std::string logFile;                                 // empty: a new default file in %TEMP%
  std::optional<std::string> resultFile;               // /RESULT=
  std::uint64_t uninstallEntry = 0;                    // with Mode::UninstallByEntry
  bool noCancel = false;                               // /NOCANCEL
  // Accepted for the common conventions; nothing in this program depends on them.
  bool suppressMessageBoxes = false;                   // /SUPPRESSMSGBOXES
  bool noRestart = false;                              // /NORESTART
  bool skipPrompt = false;                             // /SP-

  friend bool operator==(const Options&, const Options&) = default;
};

struct CommandLineError {
  enum class Kind {
    Unknown,      // not a switch this program knows
    Malformed,    // a value missing, empty, not allowed or not understood
    Conflicting,  // repeated with another value, or at odds with another switch
    Incomplete,   // needs a switch that is not there (/UNINSTALL without /DIR)
  };
  Kind kind = Kind::Unknown;
  std::string token;  // the token as it stands on the line
  std::string other;  // the switch it conflicts with or needs, if any

  friend bool operator==(const CommandLineError&, const CommandLineError&) = default;
};

// The whole line is read: past a bad switch, the others still count (a very silent run with a bad
// line stays silent, and its /RESULT and /LANG are known), and the first error is kept.
struct ParsedCommandLine {
  Options options;
  std::optional<CommandLineError> error;
  bool ok() const { return !error; }
};

// Takes the line as GetCommandLineW gives it (as UTF-8), the program's name first.
//
// The program's name ends at the next quote when it starts with one, else at
// the first blank. The rest splits at blanks (space, tab) outside double
// quotes; the quotes are then dropped wherever they stand, with no escapes.
// Switch names and /LANG values ignore case; paths are kept as given.
//
// /D= follows its own convention: it takes the rest of the line as it stands,
// blanks included and trailing blanks removed, with no quote processing; since
// no Windows path holds a double quote, one there makes the switch malformed.
// Quoted whole ("/D=C:\a b") it is an ordinary token, like /DIR=.
ParsedCommandLine ParseCommandLine(std::string_view line);

// The line past the program's name, as it stands: what another run is given to do the same.
std::string_view Arguments(std::string_view line);

// One sentence naming the offending token, for a message box; Neither gives English.
std::string ErrorMessage(const CommandLineError& error, flow::Language language);

// The switches and the exit codes, one line each, for a message box; Neither gives English.
std::string HelpText(flow::Language language);

// Every spelling of a switch that the line takes, without its "/" ("SILENT", "S", "SP-", "?"...).
std::vector<std::string_view> SwitchSpellings();

}  // namespace app
