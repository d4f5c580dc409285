// Splits the raw command line into tokens and turns them into Options, one switch at a time.
#include "app/CommandLine.h"

#include <array>
#include <vector>

#include "core/files/Ascii.h"
#include "core/files/Hex.h"
#include "install/Messages.h"
#include "install/Outcome.h"

namespace app {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

struct Token {
  std::string_view raw;  // as it stands on the line, for messages
  std::string text;      // with the quotes dropped
  bool restOfLine = false;  // /D= in its own convention
};

// The offset where the arguments start, past the program's name.
std::size_t SkipProgramName(std::string_view line) {
  if (!line.empty() && line[0] == '"') {
    std::size_t close = line.find('"', 1);
    return close == std::string_view::npos ? line.size() : close + 1;
  }
  std::size_t pos = 0;
  while (pos < line.size() && !IsBlank(line[pos])) ++pos;
  return pos;
}

}  // namespace

std::string_view Arguments(std::string_view line) {
  std::size_t pos = SkipProgramName(line);
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  return line.substr(pos);
}

namespace {

bool StartsRestOfLineDir(std::string_view at) {
  return at.size() >= 3 && (at[0] == '/' || at[0] == '-') && files::ascii::Upper(at[1]) == 'D' && at[2] == '=';
}

std::vector<Token> Tokenize(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t pos = SkipProgramName(line);
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size()) break;
    std::string_view at = line.substr(pos);
    if (StartsRestOfLineDir(at)) {
      std::string_view raw = TrimTrailingBlanks(at);
      tokens.push_back({raw, std::string(raw), true});
      break;
    }
    Token token;
    std::size_t start = pos;
    bool quoted = false;
    for (; pos < line.size() && (quoted || !IsBlank(line[pos])); ++pos) {
      if (line[pos] == '"')
        quoted = !quoted;
      else
        token.text += line[pos];
    }
    token.raw = line.substr(start, pos - start);
    tokens.push_back(std::move(token));
  }
  return tokens;
}

enum class Id { Silent, VerySilent, Dir, Lang, Log, Result, NoCancel, SuppressMessageBoxes,
                NoRestart, SkipPrompt, Help, Uninstall, Verify, Count };
enum class Takes { Nothing, MaybeValue, Value };

// A text in both languages.
struct Words {
  const char* es;
  const char* en;
};
const char* In(const Words& w, flow::Language language) {
  return language == flow::Language::Spanish ? w.es : w.en;
}

// A switch's spelling, and the help's line for it: how it is written and what it does. A second
// spelling of the same switch has no line of its own (its first spelling's names both).
struct Switch {
  std::string_view name;
  Id id;
  Takes takes;
  Words syntax = {nullptr, nullptr};
  Words help = {nullptr, nullptr};
};

constexpr std::array<Switch, 16> kSwitches = {{
    {"SILENT", Id::Silent, Takes::Nothing, {"/SILENT", "/SILENT"},
     {"instala sin el asistente, con una pequeña ventana de progreso.",
      "installs without the wizard, showing a small progress window."}},
    {"VERYSILENT", Id::VerySilent, Takes::Nothing, {"/VERYSILENT, /S", "/VERYSILENT, /S"},
     {"instala sin ninguna ventana.", "installs without any window."}},
    {"S", Id::VerySilent, Takes::Nothing},
    {"DIR", Id::Dir, Takes::Value, {"/DIR=\"carpeta\"", "/DIR=\"folder\""},
     {"la carpeta de la ruta.", "the route folder."}},
    {"D", Id::Dir, Takes::Value, {"/D=carpeta", "/D=folder"},
     {"lo mismo, al final de la línea y sin comillas.", "the same, last on the line and without quotes."}},
    {"LANG", Id::Lang, Takes::Value, {"/LANG=es, /LANG=en", "/LANG=es, /LANG=en"},
     {"el idioma: es (español) o en (inglés).", "the language: es (Spanish) or en (English)."}},
    {"LOG", Id::Log, Takes::MaybeValue, {"/LOG, /LOG=\"archivo\"", "/LOG, /LOG=\"file\""},
     {"escribe un registro; sin nombre, uno nuevo en %TEMP%.",
      "writes a log; without a file name, a new one in %TEMP%."}},
    {"RESULT", Id::Result, Takes::Value, {"/RESULT=\"archivo\"", "/RESULT=\"file\""},
     {"escribe el resultado en JSON en el archivo.", "writes the outcome as JSON to the file."}},
    {"NOCANCEL", Id::NoCancel, Takes::Nothing, {"/NOCANCEL", "/NOCANCEL"},
     {"sin botón Cancelar en la ventana de /SILENT.", "no Cancel button in the /SILENT window."}},
    {"SUPPRESSMSGBOXES", Id::SuppressMessageBoxes, Takes::Nothing,
     {"/SUPPRESSMSGBOXES", "/SUPPRESSMSGBOXES"},
     {"ningún mensaje en una ejecución desatendida.", "no message box in an unattended run."}},
    {"NORESTART", Id::NoRestart, Takes::Nothing, {"/NORESTART, /SP-", "/NORESTART, /SP-"},
     {"se aceptan; no cambian nada.", "accepted; they change nothing."}},
    {"SP-", Id::SkipPrompt, Takes::Nothing},
    {"?", Id::Help, Takes::Nothing, {"/?, /HELP", "/?, /HELP"}, {"esta ayuda.", "this help."}},
    {"HELP", Id::Help, Takes::Nothing},
    {"UNINSTALL", Id::Uninstall, Takes::MaybeValue,
     {"/UNINSTALL /DIR=\"carpeta\", /UNINSTALL=id", "/UNINSTALL /DIR=\"folder\", /UNINSTALL=id"},
     {"desinstala de la ruta, o de la entrada con ese id de 16 cifras hexadecimales.",
      "uninstalls from the route, or from the entry with that 16 hex digit id."}},
    {"VERIFY", Id::Verify, Takes::Nothing, {"/VERIFY /DIR=\"carpeta\"", "/VERIFY /DIR=\"folder\""},
     {"comprueba los archivos instalados en la ruta.", "checks the files installed in the route."}},
}};

const Switch* FindSwitch(std::string_view name) {
  for (const Switch& s : kSwitches)
    if (files::ascii::EqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

std::optional<std::uint64_t> ParseEntryId(std::string_view value) {
  if (value.size() != 16) return std::nullopt;
  std::uint64_t id = 0;
  for (char c : value) {
    int digit = files::HexValue(c);
    if (digit < 0) return std::nullopt;
    id = id << 4 | static_cast<std::uint64_t>(digit);
  }
  return id;
}

// What a switch was first given, to tell a harmless repeat from a contradiction.
struct Seen {
  std::string_view token;
  std::string meaning;
};

class Parser {
 public:
  // Every token is read, past a bad one too, so that the quiet level, /SUPPRESSMSGBOXES, /LANG and
  // /RESULT count wherever they stand; the first error is the one reported.
  ParsedCommandLine Run(std::string_view line) {
    for (const Token& token : Tokenize(line)) Take(token);
    CheckCombinations();
    if (seen_[Index(Id::Help)] && !error_) options_.mode = Mode::Help;
    return {options_, error_};
  }

 private:
  static std::size_t Index(Id id) { return static_cast<std::size_t>(id); }

  bool Fail(CommandLineError::Kind kind, std::string_view token, std::string_view other = {}) {
    if (!error_) error_ = CommandLineError{kind, std::string(token), std::string(other)};
    return false;
  }

  bool Take(const Token& token) {
    using Kind = CommandLineError::Kind;
    std::string_view text = token.text;
    if (text.size() < 2 || (text[0] != '/' && text[0] != '-')) return Fail(Kind::Unknown, token.raw);
    std::size_t equals = text.find('=');
    std::string_view name = text.substr(1, equals == std::string_view::npos ? text.npos : equals - 1);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = text.substr(equals + 1);

    const Switch* sw = FindSwitch(name);
    if (!sw) return Fail(Kind::Unknown, token.raw);
    if (sw->takes == Takes::Nothing && value) return Fail(Kind::Malformed, token.raw);
    if (sw->takes == Takes::Value && !value) return Fail(Kind::Malformed, token.raw);
    if (value && value->empty()) return Fail(Kind::Malformed, token.raw);
    if (token.restOfLine && value->find('"') != std::string_view::npos)
      return Fail(Kind::Malformed, token.raw);

    std::string meaning;
    const Options before = options_;  // what a contradiction leaves in place
    switch (sw->id) {
      case Id::Silent:
        if (options_.quiet == Quiet::Wizard) options_.quiet = Quiet::Silent;
        break;
      case Id::VerySilent: options_.quiet = Quiet::VerySilent; break;
      case Id::Dir: options_.route = std::string(*value); break;
      case Id::Lang: {
        std::optional<flow::Language> language = flow::ReadLanguageName(*value);
        if (!language) return Fail(Kind::Malformed, token.raw);
        options_.language = *language;
        meaning = flow::LanguageName(*language);
        break;
      }
      case Id::Log:
        options_.log = true;
        if (value) options_.logFile = std::string(*value);
        meaning = value ? "=" + std::string(*value) : "";
        break;
      case Id::Result:
        options_.resultFile = std::string(*value);
        meaning = *value;
        break;
      case Id::NoCancel: options_.noCancel = true; break;
      case Id::SuppressMessageBoxes: options_.suppressMessageBoxes = true; break;
      case Id::NoRestart: options_.noRestart = true; break;
      case Id::SkipPrompt: options_.skipPrompt = true; break;
      case Id::Help: break;
      case Id::Uninstall:
        if (value) {
          std::optional<std::uint64_t> entry = ParseEntryId(*value);
          if (!entry) return Fail(Kind::Malformed, token.raw);
          options_.mode = Mode::UninstallByEntry;
          options_.uninstallEntry = *entry;
          meaning = "=" + std::to_string(*entry);
        } else {
          options_.mode = Mode::UninstallByRoute;
        }
        break;
      case Id::Verify: options_.mode = Mode::Verify; break;
      case Id::Count: break;
    }

    std::optional<Seen>& seen = seen_[Index(sw->id)];
    // The route is the one switch that may change its value: the last one wins.
    if (seen && sw->id != Id::Dir && seen->meaning != meaning) {
      options_ = before;
      return Fail(Kind::Conflicting, token.raw, seen->token);
    }
    if (!seen) seen = Seen{token.raw, std::move(meaning)};
    if (sw->id == Id::Dir) seen->token = token.raw;
    return true;
  }

  bool CheckCombinations() {
    using Kind = CommandLineError::Kind;
    const std::optional<Seen>& uninstall = seen_[Index(Id::Uninstall)];
    const std::optional<Seen>& verify = seen_[Index(Id::Verify)];
    const std::optional<Seen>& dir = seen_[Index(Id::Dir)];
    if (!uninstall) return true;
    if (verify) return Fail(Kind::Conflicting, uninstall->token, verify->token);
    // An entry names its own route, so a second one given beside it could only disagree.
    if (options_.mode == Mode::UninstallByEntry && dir)
      return Fail(Kind::Conflicting, uninstall->token, dir->token);
    if (options_.mode == Mode::UninstallByRoute && !dir)
      return Fail(Kind::Incomplete, uninstall->token, "/DIR");
    return true;
  }

  Options options_;
  std::optional<CommandLineError> error_;
  std::array<std::optional<Seen>, static_cast<std::size_t>(Id::Count)> seen_;
};

}  // namespace

ParsedCommandLine ParseCommandLine(std::string_view line) { return Parser().Run(line); }

std::string ErrorMessage(const CommandLineError& error, flow::Language language) {
  using Kind = CommandLineError::Kind;
  using install::Usage;
  Usage usage = Usage::UnknownSwitch;
  switch (error.kind) {
    case Kind::Unknown: usage = Usage::UnknownSwitch; break;
    case Kind::Malformed: usage = Usage::MalformedSwitch; break;
    case Kind::Conflicting: usage = Usage::ConflictingSwitch; break;
    case Kind::Incomplete: usage = Usage::IncompleteSwitch; break;
  }
  const flow::Language spoken = language == flow::Language::Spanish ? language : flow::Language::English;
  return install::UsageText(usage, spoken, {.token = error.token, .other = error.other});
}

std::vector<std::string_view> SwitchSpellings() {
  std::vector<std::string_view> names;
  for (const Switch& s : kSwitches) names.push_back(s.name);
  return names;
}

std::string HelpText(flow::Language language) {
  // One line a switch, name and meaning together: a message box's font has no columns to align.
  std::string text = language == flow::Language::Spanish ? "Setup.exe [modificadores]\n\n"
                                                         : "Setup.exe [switches]\n\n";
  for (const Switch& s : kSwitches)
    if (s.syntax.es) text += std::string(In(s.syntax, language)) + " — " + In(s.help, language) + "\n";
  text += In({"\nLos modificadores también pueden empezar por «-». Con /SILENT y /VERYSILENT, gana el "
              "más silencioso.\n\nCódigos de salida:\n",
              "\nSwitches may also start with \"-\". With both /SILENT and /VERYSILENT, the quieter "
              "wins.\n\nExit codes:\n"},
             language);
  static constexpr struct {
    int code;
    Words meaning;
  } kExits[] = {
      {install::exit_codes::kInstalled, {"hecho.", "done."}},
      {install::exit_codes::kUsage,
       {"la línea de órdenes es incorrecta, o no se puede crear el registro o el archivo de resultado.",
        "the command line is wrong, or the log or result file cannot be created."}},
      {install::exit_codes::kCancelledBefore,
       {"cancelado antes de instalar nada, o desinstalación rechazada.",
        "cancelled before anything was installed, or uninstall declined."}},
      {install::exit_codes::kFailed,
       {"falló durante la instalación o la desinstalación, o la comprobación halló archivos cambiados.",
        "failed while installing or uninstalling, or verify found files changed."}},
      {install::exit_codes::kCancelledDuring, {"cancelado durante la copia.", "cancelled during the copy."}},
      {install::exit_codes::kRefused,
       {"rechazado por las comprobaciones, o nada instalado que desinstalar.",
        "refused by the checks, or nothing installed to uninstall."}},
  };
  for (const auto& exit : kExits) text += std::to_string(exit.code) + " — " + In(exit.meaning, language) + "\n";
  return text;
}

}  // namespace app
