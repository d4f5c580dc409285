// The modes of a run: the wizard, /SILENT, /VERYSILENT, uninstall, verify and help. Each returns
// one report, and one function writes the log's closing lines and the result file from it.
#include "app/Session.h"

#include <functional>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "core/files/Ascii.h"
#include "core/files/Digits.h"
#include "install/Engine.h"
#include "install/Messages.h"
#include "install/Report.h"
#include "install/Uninstall.h"
#include "install/Verify.h"
#include "screens/FrmProgreso.h"
#include "wizard/Wizard.h"

namespace app {

namespace {

const char* QuietName(Quiet quiet) {
  switch (quiet) {
    case Quiet::Wizard: return "wizard";
    case Quiet::Silent: return "silent";
    case Quiet::VerySilent: return "very silent";
  }
  return "wizard";
}

// A "\\?\" route reaches the system as it is, unnormalised: its own trailing separators would make
// an empty name of every path under it. A drive's root keeps its one.
std::string ForTheSystem(std::string route) {
  if (route.rfind("\\\\?\\", 0) == 0)
    while (route.size() > 7 && route.back() == '\\') route.pop_back();
  return route;
}

// Whether two paths name one file: the same name in the same folder, the folders compared as the
// system resolves them where it can, as typed otherwise.
bool SameFile(install::System fs, const std::string& a, const std::string& b) {
  auto split = [](const std::string& path) {
    const std::size_t at = path.find_last_of("\\/");
    std::string folder = at == std::string::npos ? std::string(".") : path.substr(0, at);
    if (folder.empty() || folder.back() == ':') folder += '\\';  // a drive's root, not its current folder
    return std::pair{folder, at == std::string::npos ? path : path.substr(at + 1)};
  };
  const auto [folderA, nameA] = split(a);
  const auto [folderB, nameB] = split(b);
  if (!files::ascii::EqualsNoCase(nameA, nameB)) return false;
  files::Result<std::string> keyA = fs.files.FolderKey(folderA), keyB = fs.files.FolderKey(folderB);
  if (keyA.ok() && keyB.ok()) return *keyA.value == *keyB.value;
  return files::ascii::EqualsNoCase(folderA, folderB);
}

class Session {
 public:
  Session(Host& host, const Decision& decision, const std::string& line) : host_(host), d_(decision), line_(line) {}

  int Go() {
    const Options& o = d_.options;
    if (d_.usage) return Usage(*d_.usage, d_.usageShowsHelp);
    if (d_.mode == Mode::Help) {
      if (d_.quiet != Quiet::VerySilent) host_.Tell(HelpText(d_.language), BoxIcon::Information, d_.language);
      return install::exit_codes::kInstalled;
    }
    // Nothing is written unless the log and the result can be: a log already there is only
    // emptied once both are known to be writable.
    using install::UsageText;
    // Neither is ever written through a link: one there is refused, and left as it is. `named`:
    // the sentence names the file, which the message has not named yet.
    auto why = [&](const files::Error& e, const std::string& named) {
      if (e.code != files::codes::kLinkRefused) return e.reason;
      return named.empty() ? UsageText(install::Usage::LinkRefused, d_.language)
                           : UsageText(install::Usage::LinkRefusedAt, d_.language, {.path = named});
    };
    auto noLog = [&](const files::Error& e) {
      return Usage(UsageText(install::Usage::LogNotCreated, d_.language, {.reason = why(e, o.logFile)}));
    };
    // One file cannot be both: the result would overwrite the log, or the log the result.
    if (o.log && !o.logFile.empty() && o.resultFile && SameFile(host_.System(), o.logFile, *o.resultFile))
      return Usage(ErrorMessage({CommandLineError::Kind::Conflicting, "/RESULT=" + *o.resultFile, "/LOG=" + o.logFile},
                                d_.language));
    if (o.log)
      if (files::Status refused = host_.CheckLog(o.logFile)) return noLog(*refused);
    if (o.resultFile)
      if (files::Status refused = host_.CheckResult(*o.resultFile))
        return Usage(UsageText(install::Usage::ResultNotCreated, d_.language,
                               {.path = *o.resultFile, .reason = why(*refused, "")}));
    if (o.log) {
      files::Result<std::unique_ptr<RunLog>> opened = host_.OpenLog(o.logFile);
      if (!opened.ok()) return noLog(opened.error);
      log_ = std::move(*opened.value);
    }
    Note("Setup.exe started: " + line_);
    Note(std::string("mode: ") + QuietName(d_.quiet) +
         (d_.mode == Mode::Install ? "" : d_.mode == Mode::Verify ? ", verify" : ", uninstall"));

    install::RunReport report;
    switch (d_.mode) {
      case Mode::Install:
        report = d_.quiet == Quiet::Wizard ? Wizard() : d_.quiet == Quiet::Silent ? Silent() : VerySilent();
        break;
      case Mode::UninstallByRoute:
      case Mode::UninstallByEntry:
      case Mode::Verify:
        report = Undo();
        break;
      case Mode::Help:
        break;
    }
    return Finish(std::move(report));
  }

 private:
  void Note(const std::string& text) {
    if (log_) log_->Line(text);
  }

  // The log's closing lines and the result file: what every mode ends with.
  int Finish(install::RunReport report) {
    if (log_) report.log = log_->Path();
    if (report.route) Note("route used: \"" + *report.route + "\"");
    Note(std::string("outcome: ") + report.outcome + ", exit code " + std::to_string(report.exitCode) + ", " +
         LanguageLine(report.language));
    if (d_.options.resultFile)
      if (files::Status failed = host_.WriteResult(*d_.options.resultFile, install::ResultJson(report)))
        Note("the result file cannot be written: " + failed->reason);
    return report.exitCode;
  }

  // Exit 1 before any log is opened: the reason goes to the box and to the result file.
  int Usage(const std::string& why, bool withHelp = false) {
    if (d_.failureBoxes)
      host_.Tell(withHelp ? why + "\n\n" + HelpText(d_.language) : why, BoxIcon::Error, d_.language);
    install::RunReport report;
    report.language = d_.language;
    report.route = d_.route;
    install::Problem p;
    p.code = install::Code::Usage;
    p.detail = why;
    report.problems.push_back(std::move(p));
    // With no log yet, a result file that cannot be written has nowhere else to be told: exit 1 covers it.
    if (d_.options.resultFile && !host_.CheckResult(*d_.options.resultFile))
      static_cast<void>(host_.WriteResult(*d_.options.resultFile, install::ResultJson(report)));
    return install::exit_codes::kUsage;
  }

  install::RunReport Reported(const install::InstallResult& result, flow::Language language) {
    install::RunReport report = install::ReportOf(result);
    report.language = language;
    report.route = result.route;
    return report;
  }

  install::RunReport VerySilent() {
    Note(LanguageLine(d_.language));
    install::Installer installer(host_.System(), *d_.route, {}, log_.get(), d_.language);
    return Reported(installer.Run(), d_.language);
  }

  install::RunReport Silent() {
    Note(LanguageLine(d_.language));
    tk::Application& app = host_.Toolkit();
    wiz::FrmProgreso window(app, host_.System(), {*d_.route, d_.language, log_.get(), d_.options.noCancel, d_.failureBoxes});
    app.Start([&window] { window.Show(); });
    host_.RunLoop();
    install::RunReport report = Reported(window.Outcome(), d_.language);
    report.exitCode = app.ExitCode();
    return report;
  }

  // The wizard's report: its last Install's, in the language chosen on its language screen; with
  // no Install, cancelled, with the route the destination screen last showed.
  install::RunReport Wizard() {
    tk::Application& app = host_.Toolkit();
    std::optional<install::InstallResult> last;
    flow::Language language = d_.language;
    bool chosen = false;
    std::optional<std::string> route = d_.route;
    wiz::Preset preset;
    preset.route = d_.route;
    preset.language = d_.given;
    preset.log = log_.get();
    preset.installed = [&last](const install::InstallResult& r) { last = r; };
    preset.languageRead = [&](flow::Language read) {
      if (read == flow::Language::Neither || (chosen && read == language)) return;
      chosen = true;
      language = read;
      Note(LanguageLine(read) + " (chosen on the language screen)");
    };
    preset.routeLeft = [&route](const std::string& text) { route = text; };
    {
      wiz::Wizard w(app, host_.System(), std::move(preset));
      wiz::StartRun(w);
      host_.RunLoop();
    }
    install::InstallResult result;
    result.outcome = install::Outcome::Cancelled;
    if (last) result = *last;
    install::RunReport report = Reported(result, language);
    report.exitCode = app.ExitCode();
    if (!last) report.route = route;
    return report;
  }

  // Uninstall and verify, from the route or from an entry of the list of installed programs.
  install::RunReport Undo() {
    const install::System system = host_.System();
    std::optional<std::string> route = d_.route;
    if (d_.mode == Mode::UninstallByEntry) {
      const std::string id = files::Hex(d_.options.uninstallEntry, 16);
      route = install::RouteOfEntry(system, id);
      if (!route) Note("entry " + id + " is not in the list of installed programs");
    }
    install::UndoResult result;
    std::optional<flow::Language> spoken = d_.given;
    if (!route && d_.mode != Mode::UninstallByEntry) {
      result.outcome = install::UndoOutcome::NotInstalled;
    } else if (route && !install::IsFullPath(*route)) {
      // As install refuses it: read against some current folder, it names a route no one meant.
      result.route = *route;
      result.outcome = install::UndoOutcome::NotInstalled;
      install::Problem p;
      p.code = install::Code::NotFullPath;
      p.path = *route;
      result.problems.push_back(std::move(p));
      Note("refused: not-full-path \"" + *route + "\"");
    } else if (d_.mode == Mode::Verify) {
      result = install::Verify(system, ForTheSystem(*route), log_.get());
    } else {
      // Without the silent switches it asks once, in the record's language unless /LANG says another.
      std::function<bool(flow::Language)> confirm;
      if (d_.quiet == Quiet::Wizard)
        confirm = [&](flow::Language recorded) {
          spoken = d_.given.value_or(recorded);
          return host_.Confirm(install::ConfirmText(route.value_or(std::string()), *spoken), *spoken);
        };
      // By entry, the route may be gone: the record and the entry go all the same.
      result = d_.mode == Mode::UninstallByEntry
                   ? install::UninstallEntry(system, files::Hex(d_.options.uninstallEntry, 16), log_.get(), confirm)
                   : install::Uninstall(system, ForTheSystem(*route), log_.get(), confirm);
    }
    // The record's words unless the line asks for others; before a record is read, or with none, the system's.
    const flow::Language language = spoken.value_or(result.language.value_or(d_.language));
    if (route) result.route = *route;
    else if (!result.route.empty()) route = result.route;
    const int code = install::ExitCode(result);
    const bool failed = code != install::exit_codes::kInstalled && code != install::exit_codes::kCancelledBefore;
    if ((d_.quiet == Quiet::Wizard || (failed && d_.failureBoxes)) &&
        result.outcome != install::UndoOutcome::Declined)
      host_.Tell(install::UndoMessage(result, language), failed ? BoxIcon::Error : BoxIcon::Information, language);
    install::RunReport report = install::ReportOf(result);
    report.language = language;
    report.route = route;
    return report;
  }

  Host& host_;
  const Decision d_;
  const std::string line_;
  std::unique_ptr<RunLog> log_;
};

}  // namespace

Decision Decide(Host& host, const std::string& line) {
  Decision d = Decide(ParseCommandLine(line), host.SystemLanguage());
  // Decided before anything is opened, so that the copy gets the log and the result file whole.
  if (!d.usage && (d.mode == Mode::UninstallByRoute || d.mode == Mode::UninstallByEntry))
    d.handOff = host.PartInHandOff();
  return d;
}

int Run(Host& host, const Decision& decision, const std::string& line) { return Session(host, decision, line).Go(); }

}  // namespace app
