// File operations: what a program that changes files durably needs, whatever it installs. Facts
// about a path, a chunked copy to a hidden temporary, a move in place that writes through, removal,
// folders, whole writes, flushes, hashes past the cache, named locks and a folder's final path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/Browsing.h"
#include "core/files/FileServices.h"

namespace files {

enum class PathKind { None, File, Folder };

struct PathFacts {
  PathKind kind = PathKind::None;
  bool readOnly = false;
};

// Who may change a folder or file the run makes.
enum class FolderRights {
  Inherited,  // what its parent gives
  // Full control for the system and the administrators, read and execute for users (inherited by
  // what is made inside a folder), owned by the administrators and protected from the parent's
  // entries (%ProgramData%'s let users create files).
  AdministratorsChange,
};

// How a copy opens its source.
enum class Opening {
  Followed,  // wherever the path leads
  // The file at the path itself, never through a link, checked on the handle it is read through:
  // refused (kLinkRefused) when its final path is not the path given (a link on the way or at
  // the end), and (kManyNames) when it has more than one name. For a path from FinalPath.
  Itself,
};

// What stands at a name itself, never what a link there leads to.
struct Placed {
  PathKind kind = PathKind::None;
  // A reparse point (a junction, a symbolic link), or a name whose final path is not its parent's
  // final path and its own name: a way to somewhere else.
  bool link = false;
  std::uint32_t hardLinks = 1;  // a file's names on its volume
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
  // Flushes the finished temporary file to disk and leaves it there; the source stays open.
  virtual Status Finish() = 0;
  // After Finish: whether the file at `placed` (the temporary, wherever it was moved), read past
  // the system's cache, holds byte for byte what the source holds, read again through the handle
  // the copy kept open. The source is open without write sharing, so no writer changed it meanwhile.
  virtual Status CompareBack(const std::string& placed, bool& same) = 0;
};

// A file read one chunk at a time, open without write sharing for as long as it lives: no
// writer held it when it was opened, and none can open it meanwhile.
class Reader {
 public:
  virtual ~Reader() = default;
  // Hands the next chunk to `seen`; `done` once the file has been read to its end.
  virtual Status Next(const std::function<void(const char*, std::size_t)>& seen, bool& done) = 0;
};

// One step of a piece of work that runs beside the caller; false once the work is over.
using Task = std::function<bool()>;

// Tasks under way, each on a thread of its own where the system has threads. A task touches
// nothing its caller reads before it ends, but atomics; it logs nothing.
class Workers {
 public:
  virtual ~Workers() = default;  // waits for every task to end
  // Waits up to `milliseconds` for the tasks; true once every one has ended.
  virtual bool Wait(unsigned milliseconds) = 0;
};

// Held while it lives: another holder of the same name is kept out, in this
// process or any other.
class Lock {
 public:
  virtual ~Lock() = default;
};

// A SHA-256 digest; the same type as Sha256.h gives it, named here for HashFile.
using Digest = std::array<std::uint8_t, 32>;

class FileOperations {
 public:
  virtual ~FileOperations() = default;

  // Every file in the folder, hidden and system ones too (the browsing lists leave
  // those out): for a program's own folders.
  virtual Result<std::vector<std::string>> ListEveryFile(const std::string& folder) = 0;
  // Facts checked before anything is copied.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual Result<std::uint64_t> FileSize(const std::string& path) = 0;
  virtual Result<std::uint64_t> FreeSpace(const std::string& folder) = 0;
  // What is at the path: nothing, a file or a folder, and whether it is read-only.
  virtual PathFacts Inspect(const std::string& path) = 0;
  // What is at the name itself, opened without following a link (see Placed).
  virtual Result<Placed> Examine(const std::string& path) = 0;
  // Renames a file or a folder (with what it holds) to `to` on the same volume, where nothing may
  // stand. Not for a link: Windows renames the link itself, Wine what it leads to.
  virtual Status Rename(const std::string& path, const std::string& to) = 0;
  // Holds the folder itself, opened without following a link, against being renamed or removed
  // while the hold lives; what it holds may still change. A link there (as Examine finds one) is
  // refused with kLinkRefused.
  virtual Result<std::unique_ptr<Lock>> HoldFolder(const std::string& folder) = 0;
  // Opens an existing file as replacing it would (delete access, sharing all):
  // why a replace would be refused now (held open, access denied), or nullopt.
  virtual Status ProbeReplace(const std::string& path) = 0;
  // The program that holds the file open, as the system names it; empty when unknown.
  virtual std::string HolderOf(const std::string& path) = 0;
  // The lock that is the file at `path` (its folder made where missing), or nullptr while another
  // holds it or the file is not one a lock may be.
  virtual std::unique_ptr<Lock> TryLock(const std::string& path) = 0;

  // Starts the tasks beside the caller (see Workers).
  virtual std::unique_ptr<Workers> StartWorkers(std::vector<Task> tasks) = 0;
  // The tasks run to their end, all at once.
  void RunAll(std::vector<Task> tasks);
  // The kind of drive the path is on; a share's is Network.
  virtual DriveKind KindOfDrive(const std::string& path) = 0;

  // Starts a copy to a new file that no one else sees yet (hidden), made with those rights, of
  // the source opened so.
  virtual Result<std::unique_ptr<Copy>> StartCopy(const std::string& source, const std::string& temporary,
                                                  FolderRights rights = FolderRights::Inherited,
                                                  Opening opening = Opening::Followed) = 0;
  // Opens a file to be read in chunks (see Reader).
  virtual Result<std::unique_ptr<Reader>> StartRead(const std::string& path) = 0;
  // The whole copy in one call, flushed to disk.
  Status CopyToTemporary(const std::string& source, const std::string& temporary,
                         FolderRights rights = FolderRights::Inherited);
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

  // The folder's key: its final path as the system gives it (subst drives, 8.3
  // names and junctions agree), without an extended-path prefix, upper-cased
  // ordinally (the file system's casing, no language's). Fails when the folder
  // does not exist.
  virtual Result<std::string> FolderKey(const std::string& folder) = 0;
  // The same final path as the system spells it, not upper-cased.
  virtual Result<std::string> FinalPath(const std::string& folder) = 0;
  virtual Status MakeFolder(const std::string& path) = 0;    // one level; an existing folder is fine
  virtual Status RemoveFolder(const std::string& path) = 0;  // an empty folder; missing is fine
  // The bytes written to a hidden temporary file beside `path`, flushed, then
  // moved over it with write-through: `path` is the old file or the new one, whole. The new file
  // has those rights.
  virtual Status WriteWhole(const std::string& path, std::string_view bytes,
                            FolderRights rights = FolderRights::Inherited) = 0;
  // SHA-256 of the file as the disk holds it, past the system's cache.
  virtual Result<Digest> HashFile(const std::string& path) = 0;
};

}  // namespace files
