// Setup.exe's host (the system's boxes, language, log and result file, its files and its toolkit),
// and its run: decided, handed off or done here, then ended.
#include "app/Run.h"

#include <windows.h>

#include <optional>
#include <string_view>

#include "app/CommandLine.h"
#include "app/Handoff.h"
#include "app/Host.h"
#include "app/PackDigests.h"
#include "app/Session.h"
#include "core/files/Digits.h"
#include "core/toolkit/Application.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/backend/Boxes.h"
#include "core/win32/backend/CommonControls.h"
#include "core/win32/files/Output.h"
#include "core/win32/files/Win32Files.h"
#include "install/LogLine.h"
#include "install/Messages.h"
#include "product/Product.h"

namespace app {

namespace {

constexpr const char* kTitle = SETUP_TITLE;

// The engine's lines, and the run's own, stamped and flushed as they come.
class FileLog : public RunLog {
 public:
  explicit FileLog(win32::LogFile file) : file_(std::move(file)) {}
  void Line(const std::string& text) override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    // A log that can no longer be written has nowhere to say so; the run's outcome does not depend on it.
    static_cast<void>(file_.Append(logline::LogLine({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                                   t.wMilliseconds},
                                  text)));
  }
  const std::string& Path() const override { return file_.Path(); }

 private:
  win32::LogFile file_;
};

// The common controls, loaded and registered on the first window of a run, not at its start.
bool StartCommonControls() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
  return win32::CommonControls().initialize && win32::CommonControls().initialize(&controls);
}

// The Win32 toolkit, for a run that shows windows.
struct Toolkit {
  explicit Toolkit(win32::Win32Files& files) : app{backend, files} { backend.Attach(app); }
  bool controls = StartCommonControls();  // before the backend makes its first window
  win32::Backend backend;
  tk::Application app;
};

class Win32Host : public Host {
 public:
  // Unattended runs speak Spanish to a Spanish interface and English to any other.
  flow::Language SystemLanguage() override {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_SPANISH ? flow::Language::Spanish
                                                                     : flow::Language::English;
  }
  void Tell(const std::string& text, BoxIcon icon, flow::Language language) override {
    win32::ShowBox(nullptr, kTitle, text, icon == BoxIcon::Error ? win32::BoxIcon::Error : win32::BoxIcon::Information,
                   {{IDOK, install::ButtonCaption(install::Button::Ok, language)}}, IDOK, IDOK);
  }
  bool Confirm(const std::string& text, flow::Language language) override {
    return win32::ShowBox(nullptr, kTitle, text, win32::BoxIcon::Warning,
                          {{IDYES, install::ButtonCaption(install::Button::Yes, language)},
                           {IDNO, install::ButtonCaption(install::Button::No, language)}},
                          IDNO, IDNO) == IDYES;
  }
  files::Status CheckLog(const std::string& path) override {
    return path.empty() ? std::nullopt : win32::CheckLog(path);
  }
  files::Status CheckResult(const std::string& path) override { return win32::CheckResultFile(path); }
  files::Result<std::unique_ptr<RunLog>> OpenLog(const std::string& path) override {
    using R = files::Result<std::unique_ptr<RunLog>>;
    files::Result<win32::LogFile> opened = path.empty() ? win32::CreateDefaultLog() : win32::CreateLog(path);
    if (!opened.ok()) return R::Fail(opened.error);
    return {std::make_unique<FileLog>(std::move(*opened.value)), {}};
  }
  files::Status WriteResult(const std::string& path, const std::string& text) override {
    return win32::WriteResultFile(path, text);
  }
  install::System System() override {
    install::System system(files_);
    system.digests = BuiltInDigests();
    return system;
  }
  tk::Application& Toolkit() override {
    if (!toolkit_) toolkit_.emplace(files_);
    return toolkit_->app;
  }
  void RunLoop() override { toolkit_->backend.RunMessageLoop(); }
  HandOffPart PartInHandOff() override {
    if ((starter_ = win32::Starter::Take())) return HandOffPart::Copy;
    return FromEntryCopy() ? HandOffPart::Starter : HandOffPart::None;
  }
  // As the copy: the run's code goes back to the starter, which then ends and goes.
  void EndHandOff(int code) { app::EndHandOff(*starter_, code); }

 private:
  win32::Win32Files files_;
  std::optional<app::Toolkit> toolkit_;
  std::optional<win32::Starter> starter_;  // the entry's copy that started this run, as its copy
};

}  // namespace

int Run(const std::string& line) {
  int code;
  {
    Win32Host host;
    const Decision decision = Decide(host, line);
    // An uninstaller cannot remove its own running image: from the entry's copy, the run goes on in
    // a copy elsewhere, whose exit code is this run's, so that the entry's copy can go.
    const std::optional<int> handedOff =
        decision.handOff == HandOffPart::Starter ? HandOffUninstall(line) : std::nullopt;
    code = handedOff ? *handedOff : app::Run(host, decision, line);
    if (decision.handOff == HandOffPart::Copy) host.EndHandOff(code);
  }
  // Earlier runs' uninstall copies go at the end of the run, not before its first window: the
  // look through %TEMP% costs about a millisecond of start-up.
  RemoveUninstallCopies();
  return code;
}

}  // namespace app
