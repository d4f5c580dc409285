// The command line, case by case: what each line gives, or which token it stops at and why.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/CommandLine.h"
#include "install/Outcome.h"

namespace {

using app::CommandLineError;
using app::Mode;
using app::Options;
using app::Quiet;
using Kind = CommandLineError::Kind;
using flow::Language;

std::string Describe(const Options& o) {
  std::ostringstream s;
  s << "mode=" << static_cast<int>(o.mode) << " quiet=" << static_cast<int>(o.quiet)
    << " route=" << (o.route ? "[" + *o.route + "]" : "none")
    << " language=" << static_cast<int>(o.language) << " log=" << o.log << "[" << o.logFile << "]"
    << " result=" << (o.resultFile ? "[" + *o.resultFile + "]" : "none") << " entry=" << std::hex
    << o.uninstallEntry << std::dec << " noCancel=" << o.noCancel
    << " suppress=" << o.suppressMessageBoxes << " noRestart=" << o.noRestart
    << " sp=" << o.skipPrompt;
  return s.str();
}

std::string Describe(const CommandLineError& e) {
  return "kind=" + std::to_string(static_cast<int>(e.kind)) + " token=[" + e.token + "] other=[" +
         e.other + "]";
}

Options With(const std::function<void(Options&)>& change) {
  Options o;
  change(o);
  return o;
}

CommandLineError Error(Kind kind, std::string token, std::string other = {}) {
  return {kind, std::move(token), std::move(other)};
}

TEST(CommandLine, EveryLineGivesItsOptionsOrNamesTheOffendingToken) {
  struct Case {
    std::string line;
    std::variant<Options, CommandLineError> expected;
  };
  const Options defaults;
  const std::vector<Case> cases = {
      // The program's own name.
      {"Setup.exe", defaults},
      {"Setup.exe ", defaults},
      {R"("C:\My Games\Setup.exe")", defaults},
      {R"("C:\My Games\Setup.exe" /SILENT)", With([](Options& o) { o.quiet = Quiet::Silent; })},
      {R"("C:\My Games\Setup.exe"/SILENT)", With([](Options& o) { o.quiet = Quiet::Silent; })},
      {R"(C:\Games\Setup.exe /SILENT)", With([](Options& o) { o.quiet = Quiet::Silent; })},
      {R"("C:\My Games\Setup.exe /SILENT)", defaults},  // an unclosed quote takes the whole line

      // How much shows; names ignore case, "-" works as "/", blanks are spaces and tabs.
      {"Setup.exe /VERYSILENT", With([](Options& o) { o.quiet = Quiet::VerySilent; })},
      {"Setup.exe /S", With([](Options& o) { o.quiet = Quiet::VerySilent; })},
      {"Setup.exe /silent", With([](Options& o) { o.quiet = Quiet::Silent; })},
      {"Setup.exe -VerySilent", With([](Options& o) { o.quiet = Quiet::VerySilent; })},
      {"Setup.exe\t/SILENT\t\t/LANG=en",
       With([](Options& o) { o.quiet = Quiet::Silent, o.language = Language::English; })},
      {"Setup.exe /SILENT /VERYSILENT", With([](Options& o) { o.quiet = Quiet::VerySilent; })},
      {"Setup.exe /VERYSILENT /SILENT", With([](Options& o) { o.quiet = Quiet::VerySilent; })},
      {"Setup.exe /S /SILENT", With([](Options& o) { o.quiet = Quiet::VerySilent; })},
      {"Setup.exe /SILENT /silent", With([](Options& o) { o.quiet = Quiet::Silent; })},
      {"Setup.exe /SILENTX", Error(Kind::Unknown, "/SILENTX")},
      {"Setup.exe /SILENT=x", Error(Kind::Malformed, "/SILENT=x")},
      {"Setup.exe /S=1", Error(Kind::Malformed, "/S=1")},
      {"Setup.exe /VERYSILENT=", Error(Kind::Malformed, "/VERYSILENT=")},

      // The route: quotes dropped wherever they stand, the path kept exactly.
      {R"(Setup.exe /DIR="C:\a b\")", With([](Options& o) { o.route = R"(C:\a b\)"; })},
      {R"(Setup.exe "/DIR=C:\a b\")", With([](Options& o) { o.route = R"(C:\a b\)"; })},
      {R"(Setup.exe /DIR=C:\"a b"\c)", With([](Options& o) { o.route = R"(C:\a b\c)"; })},
      {R"(Setup.exe /DIR="C:\a b)", With([](Options& o) { o.route = R"(C:\a b)"; })},
      {R"(Setup.exe /dir=C:\Mixed\Case\ñandú)",
       With([](Options& o) { o.route = R"(C:\Mixed\Case\ñandú)"; })},
      {R"(Setup.exe /DIR=C:\A /DIR=D:\B)", With([](Options& o) { o.route = R"(D:\B)"; })},
      {R"(Setup.exe /DIR=C:\A /D=D:\B C)", With([](Options& o) { o.route = R"(D:\B C)"; })},
      {R"(Setup.exe "/D=C:\a b" /DIR=D:\x)", With([](Options& o) { o.route = R"(D:\x)"; })},
      {"Setup.exe /DIR", Error(Kind::Malformed, "/DIR")},
      {"Setup.exe /DIR=", Error(Kind::Malformed, "/DIR=")},
      {R"(Setup.exe /DIR="")", Error(Kind::Malformed, R"(/DIR="")")},
      {R"(Setup.exe /DIRECTORY=C:\x)", Error(Kind::Unknown, R"(/DIRECTORY=C:\x)")},

      // /D= takes the rest of the line as it stands, trailing blanks removed.
      {"Setup.exe /S /D=C:\\Program Files\\My Route  \t ",
       With([](Options& o) { o.quiet = Quiet::VerySilent, o.route = R"(C:\Program Files\My Route)"; })},
      {R"(Setup.exe /d=C:\x /SILENT)", With([](Options& o) { o.route = R"(C:\x /SILENT)"; })},
      {R"(Setup.exe -D=C:\x)", With([](Options& o) { o.route = R"(C:\x)"; })},
      {R"(Setup.exe /D="C:\a b")", Error(Kind::Malformed, R"(/D="C:\a b")")},
      {"Setup.exe /D=", Error(Kind::Malformed, "/D=")},
      {"Setup.exe /D=   ", Error(Kind::Malformed, "/D=")},
      {"Setup.exe /D", Error(Kind::Malformed, "/D")},

      // The language.
      {"Setup.exe /LANG=es", With([](Options& o) { o.language = Language::Spanish; })},
      {"Setup.exe /LANG=EN", With([](Options& o) { o.language = Language::English; })},
      {"Setup.exe /lang=Spanish", With([](Options& o) { o.language = Language::Spanish; })},
      {"Setup.exe -LANG=english", With([](Options& o) { o.language = Language::English; })},
      {"Setup.exe /LANG=es /LANG=SPANISH", With([](Options& o) { o.language = Language::Spanish; })},
      {"Setup.exe /LANG=es /LANG=en", Error(Kind::Conflicting, "/LANG=en", "/LANG=es")},
      {"Setup.exe /LANG=fr", Error(Kind::Malformed, "/LANG=fr")},
      {"Setup.exe /LANG", Error(Kind::Malformed, "/LANG")},

      // The log and the result file.
      {"Setup.exe /LOG", With([](Options& o) { o.log = true; })},
      {R"(Setup.exe /LOG="C:\My Logs\Setup.log")",
       With([](Options& o) { o.log = true, o.logFile = R"(C:\My Logs\Setup.log)"; })},
      {R"(Setup.exe /log=a.txt -LOG=a.txt)", With([](Options& o) { o.log = true, o.logFile = "a.txt"; })},
      {"Setup.exe /LOG /LOG", With([](Options& o) { o.log = true; })},
      {"Setup.exe /LOG /LOG=a.txt", Error(Kind::Conflicting, "/LOG=a.txt", "/LOG")},
      {"Setup.exe /LOG=a.txt /LOG=A.txt", Error(Kind::Conflicting, "/LOG=A.txt", "/LOG=a.txt")},
      {"Setup.exe /LOG=", Error(Kind::Malformed, "/LOG=")},
      {R"(Setup.exe /RESULT="C:\out\result.json")",
       With([](Options& o) { o.resultFile = R"(C:\out\result.json)"; })},
      {"Setup.exe /RESULT", Error(Kind::Malformed, "/RESULT")},
      {"Setup.exe /RESULT=", Error(Kind::Malformed, "/RESULT=")},
      {"Setup.exe /RESULT=a.json /RESULT=b.json", Error(Kind::Conflicting, "/RESULT=b.json", "/RESULT=a.json")},

      // Switches accepted for the conventions.
      {"Setup.exe /SUPPRESSMSGBOXES /NORESTART /SP-", With([](Options& o) {
         o.suppressMessageBoxes = true, o.noRestart = true, o.skipPrompt = true;
       })},
      {"Setup.exe -sp- /suppressmsgboxes", With([](Options& o) { o.skipPrompt = true, o.suppressMessageBoxes = true; })},
      {"Setup.exe /SP-=1", Error(Kind::Malformed, "/SP-=1")},
      {"Setup.exe /SILENT /NOCANCEL", With([](Options& o) { o.quiet = Quiet::Silent, o.noCancel = true; })},

      // Help, whatever else is on a line that is otherwise right.
      {"Setup.exe /?", With([](Options& o) { o.mode = Mode::Help; })},
      {"Setup.exe -help", With([](Options& o) { o.mode = Mode::Help; })},
      {"Setup.exe /SILENT /HELP", With([](Options& o) { o.mode = Mode::Help, o.quiet = Quiet::Silent; })},
      {"Setup.exe /? /HELP", With([](Options& o) { o.mode = Mode::Help; })},
      {"Setup.exe /? /BOGUS", Error(Kind::Unknown, "/BOGUS")},
      {"Setup.exe /?=x", Error(Kind::Malformed, "/?=x")},

      // Uninstall and verify.
      {R"(Setup.exe /UNINSTALL /DIR="C:\My Route")",
       With([](Options& o) { o.mode = Mode::UninstallByRoute, o.route = R"(C:\My Route)"; })},
      {"Setup.exe /uninstall=0123456789abcDEF", With([](Options& o) {
         o.mode = Mode::UninstallByEntry, o.uninstallEntry = 0x0123456789ABCDEFull;
       })},
      {"Setup.exe /UNINSTALL=FFFFFFFFFFFFFFFF /UNINSTALL=ffffffffffffffff",
       With([](Options& o) { o.mode = Mode::UninstallByEntry, o.uninstallEntry = ~0ull; })},
      {"Setup.exe /UNINSTALL", Error(Kind::Incomplete, "/UNINSTALL", "/DIR")},
      {"Setup.exe /UNINSTALL=0123456789ABCDE", Error(Kind::Malformed, "/UNINSTALL=0123456789ABCDE")},
      {"Setup.exe /UNINSTALL=0123456789ABCDEF0", Error(Kind::Malformed, "/UNINSTALL=0123456789ABCDEF0")},
      {"Setup.exe /UNINSTALL=0123456789ABCDEG", Error(Kind::Malformed, "/UNINSTALL=0123456789ABCDEG")},
      {"Setup.exe /UNINSTALL=", Error(Kind::Malformed, "/UNINSTALL=")},
      {R"(Setup.exe /UNINSTALL=0123456789ABCDEF /DIR=C:\R)",
       Error(Kind::Conflicting, "/UNINSTALL=0123456789ABCDEF", R"(/DIR=C:\R)")},
      {R"(Setup.exe /UNINSTALL /DIR=C:\R /UNINSTALL=0123456789ABCDEF)",
       Error(Kind::Conflicting, "/UNINSTALL=0123456789ABCDEF", "/UNINSTALL")},
      {"Setup.exe /VERIFY", With([](Options& o) { o.mode = Mode::Verify; })},
      {R"(Setup.exe /VERIFY /DIR=C:\R)", With([](Options& o) { o.mode = Mode::Verify, o.route = R"(C:\R)"; })},
      {R"(Setup.exe /UNINSTALL /DIR=C:\R -verify)", Error(Kind::Conflicting, "/UNINSTALL", "-verify")},
      {"Setup.exe /VERIFY=yes", Error(Kind::Malformed, "/VERIFY=yes")},

      // What is not a switch at all; the token is named as it stands, quotes and all.
      {"Setup.exe install", Error(Kind::Unknown, "install")},
      {"Setup.exe /", Error(Kind::Unknown, "/")},
      {"Setup.exe -", Error(Kind::Unknown, "-")},
      {R"(Setup.exe "")", Error(Kind::Unknown, R"("")")},
      {R"(Setup.exe /SILENT "/NO SUCH")", Error(Kind::Unknown, R"("/NO SUCH")")},
      {"Setup.exe /SILENT /FOO /BAR", Error(Kind::Unknown, "/FOO")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    app::ParsedCommandLine parsed = app::ParseCommandLine(c.line);
    if (const Options* want = std::get_if<Options>(&c.expected)) {
      ASSERT_TRUE(parsed.ok()) << Describe(*parsed.error);
      EXPECT_EQ(parsed.options, *want) << "got  " << Describe(parsed.options) << "\nwant "
                                        << Describe(*want);
    } else {
      const auto& error = std::get<CommandLineError>(c.expected);
      ASSERT_FALSE(parsed.ok()) << Describe(parsed.options);
      EXPECT_EQ(*parsed.error, error) << "got  " << Describe(*parsed.error) << "\nwant " << Describe(error);
    }
  }
}

TEST(CommandLine, MessagesNameTheTokenInEitherLanguage) {
  app::ParsedCommandLine parsed = app::ParseCommandLine(R"(Setup.exe /LANG=es "/LANG=en")");
  ASSERT_FALSE(parsed.ok());
  std::string es = app::ErrorMessage(*parsed.error, Language::Spanish);
  std::string en = app::ErrorMessage(*parsed.error, Language::English);
  EXPECT_NE(es.find(R"(«"/LANG=en"»)"), std::string::npos) << es;
  EXPECT_NE(es.find("«/LANG=es»"), std::string::npos) << es;
  EXPECT_NE(en.find(R"(“"/LANG=en"”)"), std::string::npos) << en;
  EXPECT_NE(es, en);
  EXPECT_EQ(app::ErrorMessage(*parsed.error, Language::Neither), en);
}

// Each kind of fault, word for word in both languages: the e2e tests and scripts read these.
TEST(CommandLine, EachFaultSaysWhatItIsWordForWord) {
  struct Case {
    const char* line;
    const char* es;
    const char* en;
  };
  const Case cases[] = {
      {"Setup.exe /FOO", "Modificador desconocido en la línea de órdenes: «/FOO».",
       "Unknown switch on the command line: “/FOO”."},
      {"Setup.exe /LANG=fr", "Modificador mal escrito en la línea de órdenes: «/LANG=fr».",
       "Malformed switch on the command line: “/LANG=fr”."},
      {"Setup.exe /LANG=en /LANG=es",
       "El modificador «/LANG=es» de la línea de órdenes choca con «/LANG=en».",
       "The switch “/LANG=es” on the command line conflicts with “/LANG=en”."},
      {"Setup.exe /UNINSTALL", "El modificador «/UNINSTALL» de la línea de órdenes necesita «/DIR».",
       "The switch “/UNINSTALL” on the command line needs “/DIR”."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    app::ParsedCommandLine parsed = app::ParseCommandLine(c.line);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(app::ErrorMessage(*parsed.error, Language::Spanish), c.es);
    EXPECT_EQ(app::ErrorMessage(*parsed.error, Language::English), c.en);
  }
}

// Past a bad switch the line is still read: how quiet, which language, where the result goes.
TEST(CommandLine, ABadSwitchKeepsTheFirstErrorAndTheRestOfTheLine) {
  struct Case {
    std::string line;
    CommandLineError error;
    Options options;
  };
  const Case cases[] = {
      {R"(Setup.exe /LANG=fr /VERYSILENT /DIR=C:\R /RESULT=C:\r.json)", Error(Kind::Malformed, "/LANG=fr"),
       With([](Options& o) { o.quiet = Quiet::VerySilent, o.route = R"(C:\R)", o.resultFile = R"(C:\r.json)"; })},
      {"Setup.exe /CLOSEAPPLICATIONS /SUPPRESSMSGBOXES /SILENT /LANG=en /FOO",
       Error(Kind::Unknown, "/CLOSEAPPLICATIONS"),
       With([](Options& o) { o.quiet = Quiet::Silent, o.suppressMessageBoxes = true, o.language = Language::English; })},
      {"Setup.exe /LANG=en /LANG=es /LANG=xx /S", Error(Kind::Conflicting, "/LANG=es", "/LANG=en"),
       With([](Options& o) { o.quiet = Quiet::VerySilent, o.language = Language::English; })},
      {"Setup.exe /UNINSTALL /? /S", Error(Kind::Incomplete, "/UNINSTALL", "/DIR"),
       With([](Options& o) { o.quiet = Quiet::VerySilent, o.mode = Mode::UninstallByRoute; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    app::ParsedCommandLine parsed = app::ParseCommandLine(c.line);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(*parsed.error, c.error) << Describe(*parsed.error);
    EXPECT_EQ(parsed.options, c.options) << Describe(parsed.options);
  }
}

// The switch spellings the help names: each "/" and the name after it.
std::set<std::string, std::less<>> SwitchesNamedIn(const std::string& help) {
  std::set<std::string, std::less<>> names;
  for (std::size_t at = help.find('/'); at != std::string::npos; at = help.find('/', at + 1)) {
    std::size_t end = at + 1;
    auto inName = [&](char c) { return (c >= 'A' && c <= 'Z') || c == '?' || c == '-'; };
    while (end < help.size() && inName(help[end])) ++end;
    if (end > at + 1) names.insert(help.substr(at + 1, end - at - 1));
  }
  return names;
}

// The exit codes the help explains: the lines that open with a number and a dash.
std::set<int> CodesExplainedIn(const std::string& help) {
  std::set<int> codes;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits > 0 && std::string_view(line).substr(digits).starts_with(" — "))
      codes.insert(std::stoi(line.substr(0, digits)));
  }
  return codes;
}

// Every spelling the parser takes, and nothing else, is named in the help; so is every code Setup.exe ends with.
TEST(CommandLine, HelpNamesEverySwitchOfTheTableAndEveryExitCode) {
  std::set<std::string, std::less<>> spellings;
  for (std::string_view name : app::SwitchSpellings()) spellings.emplace(name);
  namespace codes = install::exit_codes;
  const std::set<int> exits = {codes::kInstalled, codes::kUsage,           codes::kCancelledBefore,
                               codes::kFailed,    codes::kCancelledDuring, codes::kRefused};
  for (Language language : {Language::Spanish, Language::English}) {
    SCOPED_TRACE(static_cast<int>(language));
    const std::string help = app::HelpText(language);
    EXPECT_EQ(SwitchesNamedIn(help), spellings);
    EXPECT_EQ(CodesExplainedIn(help), exits);
    // No columns: a proportional font cannot line them up.
    EXPECT_EQ(help.find('\t'), std::string::npos);
  }
  EXPECT_NE(app::HelpText(Language::Spanish), app::HelpText(Language::English));
}

}  // namespace
