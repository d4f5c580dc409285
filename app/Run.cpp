// The modes of Setup.exe: the wizard with or without a preset, /SILENT, /VERYSILENT and help.
#include "app/Run.h"

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string_view>

#include "app/CommandLine.h"
#include "app/Handoff.h"
#include "core/files/Digits.h"
#include "core/toolkit/Application.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/files/Output.h"
#include "core/win32/files/Win32Files.h"
#include "install/Engine.h"
#include "install/LogText.h"
#include "install/Report.h"
#include "install/Undo.h"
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

// The result file of a run that ended before anything was done, where it can be written.
void WriteUsage(const Options& o, flow::Language language) {
  if (!o.resultFile || win32::CheckResultFile(*o.resultFile)) return;
  install::RunFacts facts;
  facts.exitCode = install::exit_codes::kUsage;
  facts.outcome = "usage";
  facts.language = language;
  facts.route = o.route;
  win32::WriteResultFile(*o.resultFile, install::ResultJson(install::Result{}, facts));
}

// An uninstaller started from its entry's copy of Setup.exe runs again from a copy in %TEMP%,
// whose exit code is the run's, so that the entry's copy can go (app/Handoff.h). Nothing else is
// opened first, so the second run gets the log and the result file whole.
std::optional<int> UninstallFromTemporaryCopy(const Options&, const std::string& line) {
  return HandOffUninstall(line);
}

// Uninstall and verify, from the route or from an entry of the list of programs.
int Undo(const Options& o, flow::Language language, FileLog* log, bool boxes) {
  auto note = [&](const std::string& text) {
    if (log) log->Line(text);
  };
  win32::Win32Files files;
  const bool uninstall = o.mode != Mode::Verify;
  const std::string id = files::Hex(o.uninstallEntry, 16);

  std::optional<std::string> route = o.route;
  install::UndoResult result;
  if (o.mode == Mode::UninstallByEntry) {
    files::Result<std::string> found = install::RouteOfEntry(files, id);
    if (found.ok()) route = *found.value;
    else note("entry " + id + ": " + found.error.reason);
  }
  if (uninstall) {
    // Without the silent switches it asks once, in the language of the record.
    std::function<bool(flow::Language)> confirm;
    if (o.quiet == Quiet::Wizard)
      confirm = [&route](flow::Language recorded) {
        return MessageBoxW(nullptr, win32::Widen(install::ConfirmText(route.value_or(""), recorded)).c_str(),
                           win32::Widen(kTitle).c_str(),
                           MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND | MB_DEFBUTTON2) == IDYES;
      };
    // By entry, the route may be gone: the record and the entry go all the same.
    result = o.mode == Mode::UninstallByEntry ? install::UninstallEntry(files, id, log, confirm)
                                              : install::Uninstall(files, *route, log, confirm);
  } else if (!route) {
    result.outcome = install::UndoOutcome::NotInstalled;
  } else {
    result = install::Verify(files, *route, log);
  }
  if (!result.route.empty()) route = result.route;
  const int code = install::ExitCode(result);
  // The words of the record's install, unless the line asks for others; without a record, the user's.
  const flow::Language shown = o.language != flow::Language::Neither ? o.language
                               : result.outcome == install::UndoOutcome::NotInstalled ? language
                                                                                      : result.language;
  const bool failed = code != install::exit_codes::kInstalled && code != install::exit_codes::kCancelledBefore;
  if ((o.quiet == Quiet::Wizard || (failed && boxes)) && result.outcome != install::UndoOutcome::Declined) {
    install::UndoResult shownResult = result;
    if (route) shownResult.route = *route;
    Tell(install::UndoMessage(shownResult, shown), failed ? MB_ICONERROR : MB_ICONINFORMATION);
  }
  note(std::string("outcome: ") + install::UndoOutcomeName(result.outcome) + ", exit code " +
       std::to_string(code));
  if (o.resultFile) {
    install::RunFacts facts;
    facts.exitCode = code;
    facts.language = shown;
    facts.route = route;
    if (log) facts.log = log->Path();
    win32::WriteResultFile(*o.resultFile, install::ResultJson(result, facts));
  }
  return code;
}

}  // namespace

int Run(const std::string& line) {
  RemoveUninstallCopies();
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
  if (o.mode == Mode::UninstallByRoute || o.mode == Mode::UninstallByEntry)
    if (std::optional<int> code = UninstallFromTemporaryCopy(o, line)) return *code;

  // Nothing is installed unless the log and the result can be written. A
  // result that can be written still says why nothing was done.
  auto usage = [&](const std::string& why) {
    if (boxes) Tell(why, MB_ICONERROR);
    WriteUsage(o, language);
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

  if (o.mode != Mode::Install) {
    if (o.mode == Mode::Verify && !o.route)
      return usage(language == flow::Language::English
                       ? "Verify needs the route: /VERIFY /DIR=\"path\"."
                       : "La comprobación necesita la ruta: /VERIFY /DIR=\"ruta\".");
    return Undo(o, language, log ? &*log : nullptr, boxes);
  }

  install::Result result;
  int code = install::exit_codes::kInstalled;
  if (unattended && !o.route) {
    return usage(language == flow::Language::English
                     ? "An unattended install needs the route: /DIR=\"path\"."
                     : "Una instalación desatendida necesita la ruta: /DIR=\"ruta\".");
  } else if (o.quiet == Quiet::VerySilent) {
    win32::Win32Files files;
    result = install::Installer(files, *o.route, {}, log ? &*log : nullptr, language).Run();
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
