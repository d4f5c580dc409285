// The machine: whether this process runs elevated, its known folders and folders with rights of
// their own, the system's list of installed programs, the running executable, starting a program,
// and the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/files/FileOperations.h"
#include "core/files/FileServices.h"

namespace files {

// A moment of the system's clock: the UTC time in whole seconds since
// 1970-01-01, and the same moment in the user's local time.
struct Moment {
  std::int64_t utcSeconds = 0;
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // local
};

// A program in the system's list of installed programs, as Apps & features shows it.
struct ListedProgram {
  std::string id;  // the key's name
  std::string displayName, installLocation, displayVersion, publisher;
  std::string installDate;  // YYYYMMDD
  std::string displayIcon, uninstallString, quietUninstallString;
  std::uint32_t estimatedSizeKiB = 0;
};

// The folders the system keeps for every program.
enum class KnownFolder {
  ProgramData,   // shared by every user of the machine
  LocalAppData,  // the user's own, on this machine
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Whether this process runs elevated.
  virtual bool Elevated() = 0;
  virtual Result<std::string> KnownFolderPath(KnownFolder which) = 0;
  // One level, with those rights given explicitly. A folder already there is left as it is (see
  // RunsOwn); a file in its place refuses.
  virtual Status MakeFolderWithRights(const std::string& path, FolderRights rights) = 0;
  // Whether what stands at `path` (not followed if a link) is owned by SYSTEM or the
  // administrators, or (for a run that is not elevated) the account this run runs as, and lets no
  // one else write it. For an elevated run that is nothing a standard user, nor the administrator's
  // own non-elevated programs, could have placed or may change.
  virtual Result<bool> RunsOwn(const std::string& path) = 0;
  // The user's temporary folder, without a trailing "\" (but a root's).
  virtual std::string TemporaryFolder() = 0;

  // ---- the system's list of installed programs ----
  // The entry's key under the machine's list for an elevated run, the user's
  // otherwise (the 64-bit view). Written whole: values of the entry that are
  // empty are removed from a key already there. Register and Unregister return
  // once the change is flushed to disk.
  virtual Status Register(const ListedProgram& entry) = 0;
  virtual Status Unregister(const std::string& id) = 0;  // missing is fine
  virtual std::optional<ListedProgram> FindListed(const std::string& id) = 0;

  // ---- the running executable ----
  // Its full path.
  virtual std::string SelfPath() = 0;
  // Copies the running image's data (no alternate streams) to a temporary name
  // beside `destination` (made with those rights), compares it byte for byte with the running
  // image's file, then moves it over `destination`, where it is not hidden.
  virtual Status CopySelf(const std::string& destination, FolderRights rights = FolderRights::Inherited) = 0;
  // Starts `exe` (a full path) with `arguments`, a command line tail as it
  // stands, in the exe's own folder, and waits for it to end: its exit code.
  virtual Result<int> RunAndWait(const std::string& exe, const std::string& arguments) = 0;

  // The system's clock.
  virtual Moment Now() = 0;
};

}  // namespace files
