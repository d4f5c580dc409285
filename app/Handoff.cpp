// The uninstaller's hand-off from the entry's copy of Setup.exe to a copy in %TEMP%.
#include "app/Handoff.h"

#include <windows.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/Run.h"
#include "core/files/Ascii.h"
#include "core/files/Digits.h"
#include "core/files/Hex.h"
#include "core/toolkit/Application.h"
#include "core/win32/files/Process.h"
#include "core/win32/files/Win32Files.h"
#include "install/Outcome.h"
#include "install/Store.h"

namespace app {

namespace {

constexpr char kCopyPrefix[] = "Setup-uninstall-";
// How long the copy waits for the entry's copy to end, and then for the route's lock and for the
// system to let the ended program's file go.
constexpr DWORD kStarterEndMs = 60000;
constexpr int kTries = 50;
constexpr DWORD kTryMs = 100;

// The entry's id when `exe` is an entry's copy of Setup.exe, "<store>\routes\<id>\Setup.exe";
// empty otherwise.
std::string EntryOfCopy(const std::string& exe, const std::string& store) {
  const std::string routes = store + "\\routes\\", name = "\\Setup.exe";
  constexpr std::size_t kIdDigits = 16;
  if (exe.size() != routes.size() + kIdDigits + name.size() ||
      !tk::EqualsNoCase(std::string_view(exe).substr(0, routes.size()), routes) ||
      !tk::EqualsNoCase(std::string_view(exe).substr(routes.size() + kIdDigits), name))
    return {};
  std::string id = exe.substr(routes.size(), kIdDigits);
  return files::IsHex(id) ? files::ascii::Lower(std::move(id)) : std::string();
}

// The entry's Setup.exe and then its folder (if empty), once the entry's copy has ended, unless the
// route has an install record by then: a reinstall that raced in keeps its uninstaller.
void RemoveEntryCopy(win32::Win32Files& files, const std::string& store, const std::string& id) {
  std::unique_ptr<files::Lock> lock;
  for (int i = 0; i < kTries && !(lock = files.TryLock(install::EntryPlace::RegistryIdOf(id))); ++i) Sleep(kTryMs);
  const std::string folder = store + "\\routes\\" + id;
  if (!lock || files.Inspect(folder + "\\record").kind != files::PathKind::None) return;
  // A program that has just ended may keep its file a moment longer.
  for (int i = 0; i < kTries; ++i) {
    files::Status failed = files.Remove(folder + "\\Setup.exe");  // gone already: not found
    if (!failed || failed->code != files::codes::kAccessDenied) break;
    Sleep(kTryMs);
  }
  static_cast<void>(files.RemoveFolder(folder));  // kept contents, a journal: not empty, and left
}

// The run this process was started to take over: done, its code goes to the entry's copy, which
// then ends; then that copy goes.
int FinishHandedOff(win32::Starter& starter, const std::string& line) {
  const int code = Run(line);
  starter.Signal(code);
  win32::Win32Files files;
  files::Result<std::string> store = install::StoreFolder(files, false);
  if (!store.ok()) return code;
  const std::string id = EntryOfCopy(starter.Image(), *store.value);
  if (!id.empty() && starter.WaitForEnd(kStarterEndMs)) RemoveEntryCopy(files, *store.value, id);
  return code;
}

}  // namespace

std::optional<int> HandOffUninstall(const std::string& line) {
  if (std::optional<win32::Starter> starter = win32::Starter::Take()) return FinishHandedOff(*starter, line);
  win32::Win32Files files;
  files::Result<std::string> store = install::StoreFolder(files, false);
  if (!store.ok()) return std::nullopt;
  const std::string id = EntryOfCopy(files.SelfPath(), *store.value);
  if (id.empty()) return std::nullopt;
  // A name no other run takes: this process's id, and the moment in 100 ns steps.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const std::string copy = files.TemporaryFolder() + "\\" + kCopyPrefix + id + "-" +
                           files::Hex(GetCurrentProcessId(), 8) + "-" +
                           files::Hex(static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime, 16) +
                           ".exe";
  if (files.CopySelf(copy)) return std::nullopt;  // then this run does what it can itself
  files::Result<win32::HandOff> started = win32::HandOff::Start(copy, std::string(Arguments(line)));
  if (!started.ok()) {
    static_cast<void>(files.Remove(copy));  // a copy left behind goes with the next run's sweep
    return std::nullopt;
  }
  // The list's uninstall asks in the copy's window: it may come to the front, as this run might.
  AllowSetForegroundWindow(GetProcessId(started.value->Child()));
  files::Result<int> code = started.value->Wait();
  return code.ok() ? *code.value : install::exit_codes::kFailed;
}

namespace {

// The copies, and the hidden temporaries of copies a killed run was still writing ("….exe.<n>-<k>.tmp").
bool IsUninstallCopy(const std::string& name) {
  const std::string_view prefix(kCopyPrefix);
  if (name.size() < prefix.size() || !tk::EqualsNoCase(std::string_view(name).substr(0, prefix.size()), prefix))
    return false;
  if (files::ascii::EndsWithNoCase(name, ".exe")) return true;
  return files::ascii::EndsWithNoCase(name, ".tmp") && files::ascii::Lower(name).find(".exe.") != std::string::npos;
}

}  // namespace

void RemoveUninstallCopies() {
  win32::Win32Files files;
  const std::string temp = files.TemporaryFolder(), self = files.SelfPath();
  files::Result<std::vector<std::string>> found = files.ListEveryFile(temp);
  if (!found.ok()) return;
  for (const std::string& name : *found.value) {
    if (!IsUninstallCopy(name)) continue;
    const std::string path = temp + "\\" + name;
    if (!tk::EqualsNoCase(path, self)) static_cast<void>(files.Remove(path));  // one that runs cannot go: it stays
  }
}

}  // namespace app
