// The three roles of the file services (browsing, file operations, the machine) over one
// in-memory machine, for tests: a tree of drives, folders and files and a list of installed
// programs, whose process can be killed after any change, whose drives can lose power, each
// keeping only what its log had made durable. One object, so that one change counter and one
// crash and power-loss model run across the roles. The model is MemoryFiles.cpp; each role's
// calls are in MemoryBrowsing.cpp, MemoryOperations.cpp and MemoryMachine.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/files/Browsing.h"
#include "core/files/FileOperations.h"
#include "core/files/Machine.h"

namespace headless {

class MemoryFiles : public files::Browsing, public files::FileOperations, public files::Machine {
 public:
  MemoryFiles();  // drive C: (ready, label "SYSTEM"), app folder C:\Setup
  ~MemoryFiles() override;  // out of line: one copy of the roles' destructor thunks

  // ---- the test sets the machine up ----
  void AddDrive(char letter, bool ready = true, std::string label = "",
                files::DriveKind kind = files::DriveKind::Fixed);
  void RemoveDrive(char letter);
  void SetReady(char letter, bool ready);
  void SetCapacity(char letter, std::uint64_t bytes);  // free space = capacity - used
  void AddFolder(const std::string& path);               // with its parents
  void AddFile(const std::string& path, std::string contents);  // with its parents
  void SetReadOnly(const std::string& path, bool readOnly = true);
  // The accounts of the machine, as a file's owner and those who may write it name them: a
  // standard user is User (the one who runs the runs that are not elevated) or OtherUser.
  enum Account : unsigned { System = 1, Administrators = 2, User = 4, OtherUser = 8 };
  static constexpr unsigned kAdministratorsOnly = System | Administrators;
  // Who owns the file or folder (every name of a hard-linked file) and who may write it. What the
  // set-up adds is the administrators' alone; what a run makes is its account's, and may be
  // written by whoever may write its folder, unless made with rights of its own.
  void SetSecurity(const std::string& path, Account owner, unsigned writers);
  // A folder link (a junction) at `path`, made by `owner`, that leads to the folder `target`:
  // a path through it is a path in the target, and the link itself is what Examine, Rename and
  // RemoveFolder see.
  void AddLink(const std::string& path, const std::string& target, Account owner = User);
  // A second name for the file at `existing` (a hard link): one file, whose names each count.
  void AddHardLink(const std::string& path, const std::string& existing);
  Account RunAccount() const { return elevated ? Administrators : User; }
  void SetAppFolder(std::string path) { appFolder_ = std::move(path); }
  void SetCurrentFolder(std::string path) { currentFolder_ = std::move(path); }
  void SetTemporaryFolder(std::string path) { temporaryFolder_ = std::move(path); }
  // Any operation that names this path (as source, temporary or destination) fails so.
  void Fail(const std::string& path, files::Error error);
  // Another program holds the file open without sharing it: replacing it is
  // refused. `program` is the name the system would give, or empty.
  void Hold(const std::string& path, std::string program = "");
  void Release(const std::string& path);  // that program lets it go
  std::size_t chunkSize = 64 * 1024;  // bytes per step of a copy
  // The run's elevation, and with it the list of installed programs (the machine's or the
  // user's). The known folders are C:\ProgramData and C:\Users\user\AppData\Local.
  bool elevated = true;
  std::optional<files::Error> registryFault;  // set: Register and Unregister fail so
  int exitCode = 0;                           // what RunAndWait returns
  files::Moment now{1798761600, 2027, 1, 1, 9, 30, 0};  // what Now() returns
  // How the steps of tasks run beside the caller interleave: each Wait runs one step, of the
  // first unfinished task (InOrder), the last (Reverse), or each in turn (RoundRobin).
  enum class WorkerOrder { InOrder, Reverse, RoundRobin };
  WorkerOrder workerOrder = WorkerOrder::InOrder;
  // Runs as a file is about to be put in place: another program may act then.
  std::function<void(const std::string& destination)> beforePlace;
  // Runs as a copy is about to open its source: another program may act then.
  std::function<void(const std::string& source)> beforeCopy;

  // ---- the test looks ----
  std::optional<std::string> Contents(const std::string& path) const;
  bool IsHidden(const std::string& path) const;
  std::vector<std::string> FilesUnder(const std::string& folder) const;  // full paths, sorted
  // "read X", "copy X -> Y", "place X -> Y", "remove X", "write X", "make folder X",
  // "remove folder X", "register ID", "unregister ID", "copy self -> X", "run X ARGS",
  // "remove once unused X"
  std::vector<std::string> ops;
  int driveChecks = 0;           // IsDriveReady calls
  // By path as named: each whole read whose every chunk reached the caller (HashFile, a copy or a
  // reader read to its end with its chunks handed on). A compared read-back is an op, not one of these.
  std::map<std::string, int> readsHandedOn;
  int folderLookups = 0;         // ResolveFolder calls
  // The entry under that id in the list the elevation picks (as Register wrote it).
  std::optional<files::ListedProgram> RegisteredProgram(const std::string& id) const;
  // The rights the run made the folder or file with (MakeFolderWithRights, WriteWhole, StartCopy,
  // CopySelf), nullopt when it did not make it.
  std::optional<files::FolderRights> RightsOf(const std::string& path) const;
  // The folders under `folder` (itself excluded), full paths, sorted.
  std::vector<std::string> FoldersUnder(const std::string& folder) const;
  struct Run {
    std::string exe, arguments;
  };
  std::vector<Run> runs;  // RunAndWait calls, in order

  // ---- crash points ----
  // Every change the file services made, one count a system call: the creation
  // of a copy's temporary, each chunk it writes, its flush, a copy dropped
  // unfinished (its temporary goes), a placing (two where the temporary's hidden
  // attribute must change first), a removal, a folder made or removed, a file
  // flushed; WriteWhole and CopySelf make four (a hidden temporary
  // "<path>.<n>.tmp" created with its bytes, its flush, its attributes shown, its
  // rename over the path); Register and Unregister two (the write, its flush; an
  // Unregister that finds no entry flushes the list alone). Any other call that
  // fails or finds nothing to do changes nothing and counts nothing.
  std::size_t changes = 0;
  std::vector<std::string> changeLog;  // one line a change: "create X", "flush registry"...
  // Once `changes` reaches it the process is dead: every call of the file
  // services fails with code 1067 and changes nothing, and a call made of
  // several changes stops after the one that killed. The dead run's copies do
  // nothing more, dropped or not; its locks go as it returns.
  std::optional<std::size_t> dieAfter;
  bool Dead() const { return dieAfter && changes >= *dieAfter; }
  void Revive();  // alive again, the tree as the dead run left it

  // ---- power loss, drive by drive ----
  // No more generous than FlushFileBuffers is documented to be. A file's data is
  // durable once the file is flushed (a copy's Finish, FlushFile, the flush inside
  // WriteWhole and CopySelf), and travels with it when it is renamed. Names made,
  // renamed or removed, attributes changed and folders made or removed are
  // pending in their drive's log until a flush names them: a file's flush makes
  // durable its own names (its creation, renames and attributes), a folder's the
  // entries made, renamed or removed in it, each with the earlier changes of the
  // same names and the pending folders it stands in; nothing else. The list of installed programs is durable as of
  // Register's and Unregister's flush.
  // Per drive letter, the name changes not yet durable; drives with none are left out.
  std::map<char, std::size_t> PendingChanges() const;
  // Power goes and comes back: each drive keeps the first survive[letter]
  // (default none) of its pending changes, in order; a file never flushed is
  // empty; the list of installed programs is as of its last flush. The machine
  // is then alive, as after Revive(), with no lock held.
  void LosePower(const std::map<char, std::size_t>& survive = {});

  // ---- Browsing (MemoryBrowsing.cpp) ----
  std::string AppFolder() override { return appFolder_; }
  std::string CurrentFolder() override { return currentFolder_; }
  files::Result<std::string> ReadBytes(const std::string& path, std::size_t limit) override;
  std::string AnsiToUtf8(const std::string& bytes) override;
  std::vector<files::DriveInfo> Drives() override;
  bool IsDriveReady(const std::string& driveText) override;
  std::optional<std::string> ResolveFolder(const std::string& text) override;
  files::Result<std::vector<std::string>> ListFolders(const std::string& folder) override;
  files::Result<std::vector<std::string>> ListFiles(const std::string& folder,
                                                    const std::string& pattern) override;

  // ---- FileOperations (MemoryOperations.cpp) ----
  files::Result<std::vector<std::string>> ListEveryFile(const std::string& folder) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  files::Result<std::uint64_t> FileSize(const std::string& path) override;
  files::Result<std::uint64_t> FreeSpace(const std::string& folder) override;
  files::PathFacts Inspect(const std::string& path) override;
  files::Result<files::Placed> Examine(const std::string& path) override;
  files::Status Rename(const std::string& path, const std::string& to) override;
  files::Result<std::unique_ptr<files::Lock>> HoldFolder(const std::string& folder) override;
  files::Status ProbeReplace(const std::string& path) override;
  std::string HolderOf(const std::string& path) override;
  std::unique_ptr<files::Lock> TryLock(const std::string& name) override;
  files::Result<std::unique_ptr<files::Copy>> StartCopy(const std::string& source, const std::string& temporary,
                                                        files::FolderRights rights = files::FolderRights::Inherited,
                                                        files::Opening opening = files::Opening::Followed) override;
  files::Status PutInPlace(const std::string& temporary, const std::string& destination) override;
  files::Result<std::unique_ptr<files::Reader>> StartRead(const std::string& path) override;
  std::unique_ptr<files::Workers> StartWorkers(std::vector<files::Task> tasks) override;
  files::DriveKind KindOfDrive(const std::string& path) override;
  files::Status Remove(const std::string& path) override;
  files::Result<std::string> FolderKey(const std::string& folder) override;
  files::Result<std::string> FinalPath(const std::string& folder) override;
  files::Status MakeFolder(const std::string& path) override;
  files::Status RemoveFolder(const std::string& path) override;
  files::Status WriteWhole(const std::string& path, std::string_view bytes,
                           files::FolderRights rights = files::FolderRights::Inherited) override;
  files::Result<files::Digest> HashFile(const std::string& path) override;
  files::Status FlushFile(const std::string& path) override;

  // ---- Machine (MemoryMachine.cpp) ----
  bool Elevated() override { return elevated; }
  files::Result<std::string> KnownFolderPath(files::KnownFolder which) override;
  files::Status MakeFolderWithRights(const std::string& path, files::FolderRights rights) override;
  files::Result<bool> RunsOwn(const std::string& path) override;
  files::Moment Now() override { return now; }
  files::Status Register(const files::ListedProgram& entry) override;
  files::Status Unregister(const std::string& id) override;
  std::optional<files::ListedProgram> FindListed(const std::string& id) override;
  std::string SelfPath() override { return appFolder_ + "\\Setup.exe"; }
  files::Status CopySelf(const std::string& destination,
                         files::FolderRights rights = files::FolderRights::Inherited) override;
  files::Result<int> RunAndWait(const std::string& exe, const std::string& arguments) override;
  std::string TemporaryFolder() override { return temporaryFolder_; }

  static files::Error MakeError(std::uint32_t code, std::string api = "");
  static constexpr std::uint32_t kProcessTerminated = 1067;  // the code every call of a dead run gets

 private:
  // The system's codes for refusals the roles share.
  static constexpr std::uint32_t kInvalidName = 123;
  static constexpr std::uint32_t kDirNotEmpty = 145;
  static constexpr std::uint32_t kAlreadyExists = 183;
  static constexpr std::uint32_t kDirectory = 267;
  static constexpr std::uint32_t kNotSameDevice = 17;

  struct Node {
    std::string path;  // as created, for display
    bool folder = false;
    std::string data;
    bool hidden = false;
    bool readOnly = false;
    std::uint64_t id = 0;  // the file's identity, which a rename keeps
    Account owner = Administrators;
    unsigned writers = kAdministratorsOnly;  // the accounts that may change it
    std::optional<std::string> target;       // a folder link: the key it leads to
    std::optional<files::FolderRights> rights;  // what the run made it with
  };
  using Tree = std::map<std::string, Node>;  // by key
  // What one change does to the names: the node now at a key, or none.
  struct Edit {
    std::string key;
    std::optional<Node> node;
  };
  using Edits = std::vector<Edit>;
  struct Drive {
    bool ready = true;
    std::string label;
    files::DriveKind kind = files::DriveKind::Fixed;
    std::optional<std::uint64_t> capacity;
  };
  // Upper-case key with one "\" between parts and no trailing "\" but the root's,
  // or nullopt when the text is not an absolute path on a known, ready drive. A folder link on
  // the way leads to its target; one at the end is the key itself, unless `followLast`.
  std::optional<std::string> Key(const std::string& path, bool followLast = false) const;
  // New nodes made by this run (folders parents first): its account's, written by those who may
  // write their folder and by it; the last made with `rights` (if given): the administrators'
  // alone for theirs.
  void Made(Edits& edits, std::optional<files::FolderRights> rights) const;
  static std::string Parent(const std::string& key);
  const Node* Find(const std::string& path) const;
  files::Result<std::vector<std::string>> Listed(const std::string& folder,
                                                 const std::function<bool(const Node&)>& wanted) const;
  files::Status Fault(const std::string& path) const;
  std::uint64_t Used(char letter) const;
  bool HasChildren(const std::string& key) const;
  // WriteWhole and CopySelf, without their line in `ops`.
  files::Status Write(const std::string& path, std::string_view bytes, files::FolderRights rights);
  // The folders to make, parents first, for `path` and its missing parents.
  void MissingFolders(const std::string& path, Edits& out) const;
  // Test set-up: durable at once, as if the machine had been so for long.
  void SetUp(const Edits& edits);

  // A change to the names: done to the live tree now, to its drive's durable
  // tree at the drive's next flush.
  void NameChange(Edits edits);
  // Makes the file's data and its own names durable, or a folder's entries.
  void Flush(const std::string& key);
  // Counts a change just made; false when it was the dead run's last.
  bool Changed(std::string line);
  static files::Error Killed();
  static void Apply(Tree& tree, const Edits& edits);
  using Entries = std::map<std::string, files::ListedProgram>;  // by id
  Entries& List() { return elevated ? machineEntries_ : userEntries_; }
  // Counts the list's write just made, then flushes the list: two changes.
  files::Status FlushList(std::string written);

  std::map<char, Drive> drives_;
  Tree nodes_;    // the live tree: what every call sees
  Tree durable_;  // what the drives' logs have made durable (its data unused)
  std::map<char, std::vector<Edits>> pending_;  // per drive, the name changes since its last flush
  std::map<std::uint64_t, std::string> flushed_;  // a file's data as of its last flush, by identity
  std::uint64_t lastId_ = 0;
  std::size_t lastTemporary_ = 0;  // the <n> of WriteWhole's and CopySelf's temporaries
  std::size_t life_ = 0;  // one more at every Revive or power loss: older copies are the dead run's
  std::map<std::string, files::Error> faults_;
  std::map<std::string, std::string> held_;  // key -> the program holding it
  std::map<std::string, int> folderHolds_;    // key -> the HoldFolder holds on it
  std::map<std::string, std::uint64_t> locks_;  // the names held, each with its holder's token
  std::uint64_t lastLock_ = 0;
  Entries machineEntries_, userEntries_;
  Entries flushedMachine_, flushedUser_;  // as of the last flush
  class MemoryCopy;
  class MemoryWorkers;
  class MemoryFolderHold;
  class MemoryReader;
  class MemoryLock;
  std::string appFolder_ = "C:\\Setup";
  std::string currentFolder_ = "C:\\Setup";
  std::string temporaryFolder_ = "C:\\Users\\user\\AppData\\Local\\Temp";
};

}  // namespace headless
