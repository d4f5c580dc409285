// The modes of Setup.exe: the wizard with or without a preset, /SILENT, /VERYSILENT and help.
#include "app/Run.h"

#include <windows.h>
#include <commctrl.h>

#include <optional>

#include "app/CommandLine.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/files/Output.h"
#include "core/win32/files/Win32Files.h"
#include "install/Engine.h"
#include "install/LogText.h"
#include "install/Report.h"
#include "screens/FrmProgreso.h"
#include "wizard/Wizard.h"

namespace app {

namespace {

constexpr const char* kTitle = "Quillmere Beta 0.1 - Maruvel Sorvane 6";

// The engine's lines, and the run's own, stamped and flushed as they come.
class FileLog : public install::Log {
 public:
  explicit FileLog(win32::LogFile file) : file_(std::move(file)) {}
  void Line(const std::string& text) override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    file_.Append(logtext::LogLine({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                                   t.wMilliseconds},
                                  text));
  }
  const std::string& Path() const { return file_.Path(); }

 private:
  win32::LogFile file_;
};

// Unattended runs speak Spanish to a Spanish interface and English to any other.
flow::Language DefaultLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_SPANISH ? flow::Language::Spanish
                                                                   : flow::Language::English;
}

void Tell(const std::string& text, UINT icon) {
  MessageBoxW(nullptr, win32::Widen(text).c_str(), win32::Widen(kTitle).c_str(),
              MB_OK | MB_SETFOREGROUND | icon);
}

// A line that did not parse still says how quiet it wanted to be.
bool AsksForNoWindow(const std::string& line) {
  std::string upper;
  for (char c : line) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (const char* quiet : {"/VERYSILENT", "-VERYSILENT", "/S ", "-S ", "/SUPPRESSMSGBOXES",
                            "-SUPPRESSMSGBOXES"})
    if ((upper + " ").find(quiet) != std::string::npos) return true;
  return false;
}

const char* QuietName(Quiet quiet) {
  switch (quiet) {
    case Quiet::Wizard: return "wizard";
    case Quiet::Silent: return "silent";
    case Quiet::VerySilent: return "very silent";
  }
  return "wizard";
}

// The Win32 toolkit for a run that shows windows.
struct Toolkit {
  Toolkit() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES |
                                                       ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    backend.Attach(app);
  }
  win32::Backend backend;
  win32::Win32Files files;
  tk::Application app{backend, files};
};

}  // namespace

int Run(const std::string& line) {
  const ParsedCommandLine parsed = ParseCommandLine(line);
  if (!parsed.ok()) {
    if (!AsksForNoWindow(line))
      Tell(ErrorMessage(parsed.error, DefaultLanguage()) + "\n\n" + HelpText(DefaultLanguage()),
           MB_ICONERROR);
    return install::exit_codes::kUsage;
  }
  const Options& o = *parsed.options;
  const bool unattended = o.quiet != Quiet::Wizard;
  const flow::Language language =
      o.language != flow::Language::Neither ? o.language : DefaultLanguage();
  const bool boxes = o.quiet != Quiet::VerySilent && !o.suppressMessageBoxes;

  if (o.mode == Mode::Help) {
    if (o.quiet != Quiet::VerySilent) Tell(HelpText(language), MB_ICONINFORMATION);
    return install::exit_codes::kInstalled;
  }

  // Nothing is installed unless the log and the result can be written. A
  // result that can be written still says why nothing was done.
  auto usage = [&](const std::string& why) {
    if (boxes) Tell(why, MB_ICONERROR);
    if (o.resultFile && !win32::CheckResultFile(*o.resultFile)) {
      install::RunFacts facts;
      facts.exitCode = install::exit_codes::kUsage;
      facts.outcome = "usage";
      facts.language = language;
      facts.route = o.route;
      install::Result nothing;
      win32::WriteResultFile(*o.resultFile, install::ResultJson(nothing, facts));
    }
    return install::exit_codes::kUsage;
  };
  std::optional<FileLog> log;
  if (o.log) {
    files::Result<win32::LogFile> opened =
        o.logFile.empty() ? win32::CreateDefaultLog() : win32::CreateLog(o.logFile);
    if (!opened.ok())
      return usage((language == flow::Language::English ? "The log cannot be created: "
                                                        : "No se puede crear el registro: ") +
                   opened.error.reason);
    log.emplace(std::move(*opened.value));
  }
  if (o.resultFile)
    if (files::Status refused = win32::CheckResultFile(*o.resultFile))
      return usage((language == flow::Language::English ? "The result file \"" + *o.resultFile +
                                                              "\" cannot be created: "
                                                        : "No se puede crear el archivo de resultado \"" +
                                                              *o.resultFile + "\": ") +
                   refused->reason);
  auto note = [&](const std::string& text) {
    if (log) log->Line(text);
  };
  note("Setup.exe started: " + line);
  note(std::string("mode: ") + QuietName(o.quiet) + ", language: " +
       (language == flow::Language::English ? "en" : "es"));

  install::Result result;
  int code = install::exit_codes::kInstalled;
  if (o.mode != Mode::Install) {
    return usage(language == flow::Language::English
                     ? "This Setup.exe cannot uninstall or verify a route."
                     : "Este Setup.exe no puede desinstalar ni comprobar una ruta.");
  } else if (unattended && !o.route) {
    return usage(language == flow::Language::English
                     ? "An unattended install needs the route: /DIR=\"path\"."
                     : "Una instalación desatendida necesita la ruta: /DIR=\"ruta\".");
  } else if (o.quiet == Quiet::VerySilent) {
    win32::Win32Files files;
    result = install::Installer(files, *o.route, {}, log ? &*log : nullptr).Run();
    code = install::ExitCode(result);
  } else if (o.quiet == Quiet::Silent) {
    Toolkit tk;
    wiz::FrmProgreso window(tk.app, {*o.route, language, log ? &*log : nullptr, o.noCancel, boxes});
    tk.app.Start([&window] { window.Show(); });
    tk.backend.RunMessageLoop();
    result = window.Outcome();
    code = tk.app.ExitCode();
  } else {
    Toolkit tk;
    wiz::Preset preset;
    preset.route = o.route;
    if (o.language != flow::Language::Neither) preset.language = o.language;
    preset.log = log ? &*log : nullptr;
    preset.installed = [&result](const install::Result& r) { result = r; };
    wiz::Wizard w(tk.app, std::move(preset));
    wiz::StartRun(w);
    tk.backend.RunMessageLoop();
    code = tk.app.ExitCode();
    if (code == install::exit_codes::kCancelledBefore) result.outcome = install::Outcome::Cancelled;
    result.route = o.route.value_or(result.route);
  }
  note(std::string("outcome: ") + install::OutcomeName(result.outcome) + ", exit code " +
       std::to_string(code));

  if (o.resultFile) {
    install::RunFacts facts;
    facts.exitCode = code;
    facts.language = language;
    facts.route = o.route;
    if (!facts.route && !result.route.empty()) facts.route = result.route;
    if (log) facts.log = log->Path();
    if (files::Status failed = win32::WriteResultFile(*o.resultFile, install::ResultJson(result, facts)))
      note("the result file cannot be written: " + failed->reason);
  }
  return code;
}

}  // namespace app
