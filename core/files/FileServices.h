// The file and drive operations that screens call from their handlers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// A failed platform call: which API, its code, and the system's own words.
struct Error {
  std::string api;
  std::uint32_t code = 0;
  std::string reason;  // UTF-8, in the system's language
  std::string path;    // where a call names two paths: the one it failed on
};

// The codes a caller may need to tell apart, whatever the platform.
namespace codes {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kLockViolation = 33;
inline constexpr std::uint32_t kHandleDiskFull = 39;
inline constexpr std::uint32_t kDiskFull = 112;
}  // namespace codes

using Status = std::optional<Error>;  // nullopt: success

template <class T>
struct Result {
  std::optional<T> value;
  Error error;
  bool ok() const { return value.has_value(); }
  static Result Fail(Error e) { return Result{std::nullopt, std::move(e)}; }
};

enum class DriveKind { Unknown = 0, Removable, Fixed, Network, CdRom, Ram };

struct DriveInfo {
  char letter = 'C';  // upper case
  DriveKind kind = DriveKind::Unknown;
  std::string label;  // empty when unknown or not ready
};

enum class PathKind { None, File, Folder };

struct PathFacts {
  PathKind kind = PathKind::None;
  bool readOnly = false;
};

// A copy under way to a new hidden temporary file, one chunk at a time, so that
// a caller can let other work in between. Dropped before Finish, it removes
// the temporary file it made.
class Copy {
 public:
  virtual ~Copy() = default;
  virtual std::uint64_t Size() const = 0;  // the source's size when it was opened
  // Copies the next chunk and hands the bytes read to `seen` (if set); `done`
  // once the source has been read to its end.
  virtual Status Next(const std::function<void(const char*, std::size_t)>& seen, bool& done) = 0;
  // Flushes the finished temporary file to disk and leaves it there.
  virtual Status Finish() = 0;
};

// Held while it lives: another holder of the same name is kept out, in this
// process or any other.
class Lock {
 public:
  virtual ~Lock() = default;
};

// A SHA-256 digest; the same type as Sha256.h gives it, named here for HashFile.
using Digest = std::array<std::uint8_t, 32>;

// A moment of the system's clock: the UTC time in whole seconds since
// 1970-01-01, and the same moment in the user's local time.
struct Moment {
  std::int64_t utcSeconds = 0;
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // local
};

// A program in the system's list of installed programs, as Apps & features shows it.
struct Entry {
  std::string id;  // "PackMaruvelSorvane6-<16 hex digits>": the key's name
  std::string displayName, installLocation, displayVersion, publisher;
  std::string installDate;  // YYYYMMDD
  std::string displayIcon, uninstallString, quietUninstallString;
  std::uint32_t estimatedSizeKiB = 0;
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  // The folder that holds the wizard's executable, without a trailing "\".
  virtual std::string AppFolder() = 0;
  virtual std::string CurrentFolder() = 0;

  // Whole-file read of the raw bytes; decoding is the caller's (see Text.h).
  virtual Result<std::string> ReadBytes(const std::string& path) = 0;
  // Bytes in the system's ANSI code page, as UTF-8.
  virtual std::string AnsiToUtf8(const std::string& bytes) = 0;

  // Drives and listings for the drive, folder and file lists.
  virtual std::vector<DriveInfo> Drives() = 0;
  // Through the scripting runtime's FileSystemObject on Windows; a look-up
  // that fails counts as not ready.
  virtual bool IsDriveReady(const std::string& driveText) = 0;
  // The full path of the folder the text names, or nullopt when it names none.
  virtual std::optional<std::string> ResolveFolder(const std::string& text) = 0;
  virtual Result<std::vector<std::string>> ListFolders(const std::string& folder) = 0;
  // Hidden and system files stay out, as in the system's own file lists.
  virtual Result<std::vector<std::string>> ListFiles(const std::string& folder,
                                                     const std::string& pattern) = 0;
  // Every file in the folder, hidden and system ones too: for a program's own folders.
  virtual Result<std::vector<std::string>> ListEveryFile(const std::string& folder) = 0;

  // Facts the install checks before it copies anything.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual Result<std::uint64_t> FileSize(const std::string& path) = 0;
  virtual Result<std::uint64_t> FreeSpace(const std::string& folder) = 0;

  // What is at the path: nothing, a file or a folder, and whether it is read-only.
  virtual PathFacts Inspect(const std::string& path) = 0;
  // Opens an existing file as replacing it would (delete access, sharing all):
  // why a replace would be refused now (held open, access denied), or nullopt.
  virtual Status ProbeReplace(const std::string& path) = 0;
  // The program that holds the file open, as the system names it; empty when unknown.
  virtual std::string HolderOf(const std::string& path) = 0;
  // The lock of that name, or nullptr while another holds it.
  virtual std::unique_ptr<Lock> TryLock(const std::string& name) = 0;

  // Starts a copy to a new file that no one else sees yet (hidden).
  virtual Result<std::unique_ptr<Copy>> StartCopy(const std::string& source,
                                                  const std::string& temporary) = 0;
  // The whole copy in one call, flushed to disk.
  Status CopyToTemporary(const std::string& source, const std::string& temporary);
  // Puts a finished temporary file in place with a move that writes through,
  // over an existing file (keeping its attributes) or where there is none. A
  // read-only file, a folder, or a file held open refuse, and nothing changes.
  virtual Status PutInPlace(const std::string& temporary, const std::string& destination) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // Flushes the file's data to disk and, with it, the volume's log of the
  // names changed so far: a rename or a removal on that volume is durable once
  // a file there is flushed (a move's write-through covers only a copy and delete).
  // A folder's flush carries the names changed in it.
  virtual Status FlushFile(const std::string& path) = 0;
  // The system's clock.
  virtual Moment Now() = 0;

  // ---- the install record's store, outside the route ----
  // The folder's key: its final path as the system gives it (subst drives, 8.3
  // names and junctions agree), without an extended-path prefix, upper-cased
  // ordinally (the file system's casing, no language's). Fails when the folder
  // does not exist.
  virtual Result<std::string> FolderKey(const std::string& folder) = 0;
  // The same final path as the system spells it, not upper-cased.
  virtual Result<std::string> FinalPath(const std::string& folder) = 0;
  // Whether this process runs elevated.
  virtual bool Elevated() = 0;
  // The store's folder, made when missing: "%ProgramData%\Pack Maruvel Sorvane 6"
  // for an elevated run, with full control for Administrators and SYSTEM and
  // read and execute for Users, inherited by what is made under it, and
  // "%LOCALAPPDATA%\Pack Maruvel Sorvane 6" otherwise.
  // Without `make`, only where it is: for runs that write nothing.
  virtual Result<std::string> StoreFolder(bool make) = 0;
  virtual Status MakeFolder(const std::string& path) = 0;    // one level; an existing folder is fine
  virtual Status RemoveFolder(const std::string& path) = 0;  // an empty folder; missing is fine
  // The bytes written to a hidden temporary file beside `path`, flushed, then
  // moved over it with write-through: `path` is the old file or the new one, whole.
  virtual Status WriteWhole(const std::string& path, std::string_view bytes) = 0;
  // SHA-256 of the file as the disk holds it, past the system's cache.
  virtual Result<Digest> HashFile(const std::string& path) = 0;

  // ---- the system's list of installed programs ----
  // The entry's key under the machine's list for an elevated run, the user's
  // otherwise (the 64-bit view). Written whole: values of the entry that are
  // empty are removed from a key already there. Register and Unregister return
  // once the change is flushed to disk.
  virtual Status Register(const Entry& entry) = 0;
  virtual Status Unregister(const std::string& id) = 0;  // missing is fine
  virtual std::optional<Entry> FindEntry(const std::string& id) = 0;

  // ---- Setup.exe itself ----
  // The running executable's full path.
  virtual std::string SelfPath() = 0;
  // Copies the running image's data (no alternate streams) to a temporary name
  // beside `destination`, compares it byte for byte with the running image's
  // file, then moves it over `destination`, where it is not hidden.
  virtual Status CopySelf(const std::string& destination) = 0;
  // Starts `exe` (a full path) with `arguments`, a command line tail as it
  // stands, in the exe's own folder, and waits for it to end: its exit code.
  virtual Result<int> RunAndWait(const std::string& exe, const std::string& arguments) = 0;
  // The user's temporary folder, without a trailing "\" (but a root's).
  virtual std::string TemporaryFolder() = 0;
};

}  // namespace files
