// The uninstaller's hand-off from the entry's copy of Setup.exe to a copy in a new folder of its own.
#include "app/Handoff.h"

#include <windows.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "core/files/Ascii.h"
#include "core/files/Hex.h"
#include "core/toolkit/Application.h"
#include "core/win32/files/OwnOnly.h"
#include "core/win32/files/Process.h"
#include "core/win32/files/Random.h"
#include "core/win32/files/Win32Files.h"
#include "install/Outcome.h"
#include "install/Store.h"

namespace app {

namespace {

// A copy's folder is "<temporary folder>\Setup-uninstall-<32 random hex digits>", holding Setup.exe.
constexpr char kCopyPrefix[] = "Setup-uninstall-";
constexpr std::size_t kRandomBytes = 16;
constexpr char kCopyName[] = "Setup.exe";
// How long the copy waits for the entry's copy to end, and then for the route's lock and for the
// system to let the ended program's file go.
constexpr DWORD kStarterEndMs = 60000;
constexpr int kTries = 50;
constexpr DWORD kTryMs = 100;

// Whether `name` has the shape of a copy's folder: only such a name is ever swept.
bool IsCopyFolderName(std::string_view name) {
  const std::size_t prefix = sizeof kCopyPrefix - 1;
  return name.size() == prefix + 2 * kRandomBytes && tk::EqualsNoCase(name.substr(0, prefix), kCopyPrefix) &&
         files::IsHex(name.substr(prefix));
}

// The copy's folder and what this program put there: its Setup.exe and the hidden temporary a
// killed hand-off was still writing ("Setup.exe.<n>-<k>.tmp"), then the folder if empty.
void RemoveCopyFolder(win32::Win32Files& files, const std::string& folder) {
  files::Result<std::vector<std::string>> names = files.ListEveryFile(folder);
  if (names.ok())
    for (const std::string& name : *names.value) {
      const bool partial = files::ascii::StartsWithNoCase(name, std::string(kCopyName) + ".") &&
                           files::ascii::EndsWithNoCase(name, ".tmp");
      if (files::ascii::EqualsNoCase(name, kCopyName) || partial)
        static_cast<void>(files.Remove(folder + "\\" + name));  // one that runs cannot go: it stays
    }
  static_cast<void>(files.RemoveFolder(folder));
}

// The entry's Setup.exe and then its folder (if empty), once the entry's copy has ended, unless the
// route has an install record by then: a reinstall that raced in keeps its uninstaller.
void RemoveEntryCopy(win32::Win32Files& files, const install::EntryPlace& entry) {
  // A store that is refused holds no lock, as one another run holds.
  auto take = [&]() -> std::unique_ptr<files::Lock> {
    install::Checked<std::unique_ptr<files::Lock>> held = install::LockRoute(files, entry.id);
    return held ? std::move(*held) : nullptr;
  };
  std::unique_ptr<files::Lock> lock;
  for (int i = 0; i < kTries && !(lock = take()); ++i) Sleep(kTryMs);
  if (!lock || files.Inspect(entry.Record()).kind != files::PathKind::None) return;
  // A program that has just ended may keep its file a moment longer.
  for (int i = 0; i < kTries; ++i) {
    files::Status failed = install::RemoveEntrySetup(files, entry);
    if (!failed || failed->code != files::codes::kAccessDenied) break;
    Sleep(kTryMs);
  }
  // Kept contents, a journal, another route's entry: not empty, and left.
  for (const std::string& empty : {entry.folder, entry.store + "\\routes", entry.store})
    if (files.RemoveFolder(empty)) return;
}

// The entry whose copy of Setup.exe `exe` is, or nullopt.
std::optional<install::EntryPlace> EntryOfCopy(win32::Win32Files& files, const std::string& exe) {
  files::Result<std::string> store = install::StoreFolder(files, false);
  if (!store.ok()) return std::nullopt;
  const std::string id = install::EntryPlace::IdOfSetup(*store.value, exe);
  if (id.empty()) return std::nullopt;
  files::Result<install::EntryPlace> entry = install::EntryById(files, id);
  if (!entry.ok()) return std::nullopt;
  return std::move(*entry.value);
}

}  // namespace

bool FromEntryCopy() {
  win32::Win32Files files;
  return EntryOfCopy(files, files.SelfPath()).has_value();
}

std::optional<int> HandOffUninstall(const std::string& line) {
  win32::Win32Files files;
  // A name no one can take first, made new with rights that let no other user write it: the copy
  // that runs elevated, and the folder it runs in, are this run's own.
  files::Result<std::string> random = win32::RandomHex(kRandomBytes);
  if (!random.ok()) return std::nullopt;
  const std::string folder = files.TemporaryFolder() + "\\" + kCopyPrefix + *random.value;
  if (win32::MakeOwnFolder(folder)) return std::nullopt;  // then this run does what it can itself
  const std::string copy = folder + "\\" + kCopyName;
  files::Result<win32::HandOff> started =
      files.CopySelf(copy) ? files::Result<win32::HandOff>::Fail({})
                           : win32::HandOff::Start(copy, std::string(Arguments(line)));
  if (!started.ok()) {
    RemoveCopyFolder(files, folder);  // what cannot go now goes with the next run's sweep
    return std::nullopt;
  }
  // The list's uninstall asks in the copy's window: it may come to the front, as this run might.
  AllowSetForegroundWindow(GetProcessId(started.value->Child()));
  files::Result<int> code = started.value->Wait();
  return code.ok() ? *code.value : install::exit_codes::kFailed;
}

void EndHandOff(win32::Starter& starter, int code) {
  starter.Signal(code);
  win32::Win32Files files;
  if (std::optional<install::EntryPlace> entry = EntryOfCopy(files, starter.Image()))
    if (starter.WaitForEnd(kStarterEndMs)) RemoveEntryCopy(files, *entry);
}

void RemoveUninstallCopies() {
  win32::Win32Files files;
  const std::string temp = files.TemporaryFolder();
  files::Result<std::vector<std::string>> found = files.ListFolders(temp);
  if (!found.ok()) return;
  for (const std::string& name : *found.value) {
    const std::string folder = temp + "\\" + name;
    // Only a folder of this program's: its name's shape, no link, and owned by this run's own.
    if (IsCopyFolderName(name) && win32::IsOwnFolder(folder)) RemoveCopyFolder(files, folder);
  }
}

}  // namespace app
