// Starting programs: the command line of one started in its own folder, and the hand-off of a run
// to a child that finishes after its starter has ended.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/files/FileServices.h"
#include "core/win32/Handles.h"

namespace win32 {

// How `exe` (a full path) is started with `arguments`, a command line tail as it stands: the
// program apart from the line, so that no part of a path with spaces is ever taken for a program
// of its own, and its own folder as the current one, so that it keeps no other folder in use (a
// process's current folder cannot be removed while it runs).
struct Launch {
  std::wstring program, commandLine, folder;
};
files::Result<Launch> LaunchOf(const std::string& exe, const std::string& arguments);

// The environment variable that names the two inherited handles to the child.
inline constexpr wchar_t kHandOffVariable[] = L"SORVANE6_HANDOFF";

// The starter's side. The child inherits exactly two handles: the write end of a pipe, on which it
// writes its 4-byte exit code once its work is done, and this process, whose end it waits for.
class HandOff {
 public:
  static files::Result<HandOff> Start(const std::string& exe, const std::string& arguments);
  // The code the child signals, or its exit code if it ended without signalling.
  files::Result<int> Wait();
  HANDLE Child() const { return child_.Get(); }

 private:
  UniqueHandle child_, done_;
};

// The child's side, for a process that a HandOff started.
class Starter {
 public:
  // The handles the environment names, which it then no longer names (nothing this process
  // starts gets them); nullopt when they are not a hand-off's.
  static std::optional<Starter> Take();
  // The starter's executable, as it was while the starter ran.
  const std::string& Image() const { return image_; }
  // Hands the code to the starter, which then ends with it.
  void Signal(int code);
  // Whether the starter's process ended within `ms`.
  bool WaitForEnd(DWORD ms);

 private:
  UniqueHandle process_, done_;
  std::string image_;
};

}  // namespace win32
