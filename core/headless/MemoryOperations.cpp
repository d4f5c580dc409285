// The in-memory machine's file operations: each change counted, each name change pending on its
// drive until a flush there, as MemoryFiles.h describes.
#include <algorithm>

#include "core/files/Sha256.h"
#include "core/headless/MemoryFiles.h"

namespace headless {

using files::Error;
using files::Result;
using files::Status;

// The bool has no room for an error, so a dead run is told that nothing exists. Faults set by the
// test are not looked at, and a folder of that name counts as no file.
bool MemoryFiles::FileExists(const std::string& path) {
  const Node* n = Dead() ? nullptr : Find(path);
  return n && !n->folder;
}

bool MemoryFiles::FolderExists(const std::string& path) {
  const Node* n = Dead() ? nullptr : Find(path);
  return n && n->folder;
}

// A folder is answered as a missing file, and a fault set on the path is not met, since the size
// comes straight from the node.
Result<std::uint64_t> MemoryFiles::FileSize(const std::string& path) {
  if (Dead()) return Result<std::uint64_t>::Fail(Killed());
  const Node* n = Find(path);
  if (!n || n->folder) return Result<std::uint64_t>::Fail(MakeError(files::codes::kFileNotFound, "GetFileAttributesExW"));
  return {n->data.size(), {}};
}

Result<std::uint64_t> MemoryFiles::FreeSpace(const std::string& folder) {
  if (Dead()) return Result<std::uint64_t>::Fail(Killed());
  auto key = Key(folder);
  if (!key) return Result<std::uint64_t>::Fail(MakeError(files::codes::kPathNotFound, "GetDiskFreeSpaceExW"));
  // Key starts with the drive letter and gives a key for known, ready drives alone, so this lookup
  // finds its drive.
  const Drive& d = drives_.at((*key)[0]);
  // A drive without a set capacity has 2^40 bytes free however much it holds.
  if (!d.capacity) return {std::uint64_t{1} << 40, {}};
  std::uint64_t used = Used((*key)[0]);
  // Both numbers are unsigned, so a capacity set below what is used must be caught before
  // subtracting: capacity 100 with 150 used gives 0, not a huge wrapped number.
  return {used >= *d.capacity ? 0 : *d.capacity - used, {}};
}

// The temporary node grows a chunk at a time; dropped unfinished, it goes. A
// copy the dead run started does nothing more: its temporary stays behind.
class MemoryFiles::MemoryCopy : public files::Copy {
 public:
  // The copy owns the source's bytes as StartCopy read them, so later changes to the source do not
  // reach it. It also notes the life it was born in, which Gone compares later.
  MemoryCopy(MemoryFiles& fs, std::string source, std::string data, std::string key, std::string shown)
      : fs_(fs), source_(std::move(source)), data_(std::move(data)), key_(std::move(key)), shown_(std::move(shown)),
        life_(fs.life_) {}
  ~MemoryCopy() override {
    // After Finish the temporary belongs to the caller, who places or removes it. A dead or
    // revived machine must keep the file as a crash would leave it, and one already gone from the
    // tree would count a change that did not happen.
    if (finished_ || Gone() || !fs_.nodes_.count(key_)) return;
    fs_.NameChange({{key_, std::nullopt}});
    // The result is dropped because nothing follows that a death here would have to stop.
    fs_.Changed("remove " + shown_);
  }
  std::uint64_t Size() const override { return data_.size(); }
  // One call writes one chunk, and the end is reported by a further call that writes nothing. With
  // chunkSize 4 and 10 bytes the calls write 4, 4 and 2, and the fourth sets `done`; an empty
  // source is done at the first.
  Status Next(const std::function<void(const char*, std::size_t)>& seen, bool& done) override {
    if (Gone()) return Killed();
    // Looked up afresh at each step, because the temporary may have been removed or renamed since
    // the last one.
    auto it = fs_.nodes_.find(key_);
    if (it == fs_.nodes_.end()) return MakeError(files::codes::kFileNotFound, "WriteFile");
    std::size_t n = std::min(fs_.chunkSize, data_.size() - at_);
    done = n == 0;
    // A single call without `seen` spoils the count for good, and that includes the closing call
    // which sets `done`.
    handedOn_ = handedOn_ && seen;
    if (done) {
      // `counted_` keeps a caller that asks again after the end from counting the same read twice.
      if (handedOn_ && !counted_) ++fs_.readsHandedOn[source_];
      counted_ = true;
      return std::nullopt;
    }
    if (seen) seen(data_.data() + at_, n);
    it->second.data.append(data_, at_, n);
    at_ += n;
    // The chunk is in the tree before it is counted, so a run killed here leaves a temporary that
    // holds it.
    if (!fs_.Changed("write chunk " + shown_)) return Killed();
    return std::nullopt;
  }
  // Makes durable what has been written so far and does not check that Next reached the end; the
  // caller runs Next until `done` first.
  Status Finish() override {
    if (Gone()) return Killed();
    if (!fs_.nodes_.count(key_)) return MakeError(files::codes::kFileNotFound, "FlushFileBuffers");
    // Set before the flush is counted, so that dropping the copy from here on leaves the temporary
    // in place for PutInPlace.
    finished_ = true;
    fs_.Flush(key_);
    if (!fs_.Changed("flush " + shown_)) return Killed();
    return std::nullopt;
  }
  // The source as it was read: no writer could open it while the copy held it.
  Status CompareBack(const std::string& placed, bool& same) override {
    // Cleared first, so that each early return below leaves the answer at "not the same".
    same = false;
    if (Gone()) return Killed();
    fs_.ops.push_back("compare " + placed);
    if (auto f = fs_.Fault(placed)) return f;
    const Node* n = fs_.Find(placed);
    if (!n || n->folder) return MakeError(files::codes::kFileNotFound, "CreateFileW");
    // Compared with the bytes the copy holds, not with the source as it is now, which may have
    // changed since.
    same = n->data == data_;
    return std::nullopt;
  }

 private:
  // Dead() alone is not enough: after Revive the machine is alive again, but a copy from the
  // earlier run must still do nothing. The life number, raised at each revival or power loss,
  // tells the two apart.
  bool Gone() const { return fs_.Dead() || life_ != fs_.life_; }

  MemoryFiles& fs_;
  std::string source_, data_;
  // The temporary's key in the tree, and its path as the caller wrote it, for the change log.
  std::string key_, shown_;
  // Bytes of `data_` written so far. It grows by at most what is left, so the subtraction in Next
  // cannot wrap.
  std::size_t at_ = 0;
  std::size_t life_;
  bool finished_ = false;
  bool handedOn_ = true, counted_ = false;
};

// Holds its name until dropped, unless a power loss freed it and another took it since.
class MemoryFiles::MemoryLock : public files::Lock {
 public:
  // Takes the name without looking whether it is free; TryLock has checked that before. The token
  // is a new number for each lock.
  MemoryLock(MemoryFiles& fs, std::string name) : fs_(fs), name_(std::move(name)), token_(++fs.lastLock_) {
    fs_.locks_[name_] = token_;
  }
  ~MemoryLock() override {
    // The name alone would not do: the lock with token 1 is freed by a power loss, the name is
    // taken again with token 2, and dropping the first lock late must not free the second.
    if (auto it = fs_.locks_.find(name_); it != fs_.locks_.end() && it->second == token_) fs_.locks_.erase(it);
  }

 private:
  MemoryFiles& fs_;
  std::string name_;
  std::uint64_t token_;
};

// A folder held against a rename or a removal until dropped.
class MemoryFiles::MemoryFolderHold : public files::Lock {
 public:
  // Counted, because several holds may stand on one folder at a time; it is free again when the
  // last is dropped.
  MemoryFolderHold(MemoryFiles& fs, std::string key) : fs_(fs), key_(std::move(key)) { ++fs_.folderHolds_[key_]; }
  ~MemoryFolderHold() override {
    // The entry must go at zero: Rename and RemoveFolder ask whether the key is present, not what
    // its count is.
    if (--fs_.folderHolds_[key_] == 0) fs_.folderHolds_.erase(key_);
  }

 private:
  MemoryFiles& fs_;
  std::string key_;
};

// The file's bytes as they were when it was opened, a chunk a step: no writer could open it meanwhile.
class MemoryFiles::MemoryReader : public files::Reader {
 public:
  // Takes its own copy of the bytes, so later steps need no look at the tree and a removal
  // meanwhile does not disturb them.
  MemoryReader(MemoryFiles& fs, std::string path, std::string data)
      : fs_(fs), path_(std::move(path)), data_(std::move(data)), life_(fs.life_) {}
  Status Next(const std::function<void(const char*, std::size_t)>& seen, bool& done) override {
    // A reader opened before a crash or power loss stays dead after the revival, as a copy does.
    // Reading makes no change, so no step here is counted.
    if (fs_.Dead() || life_ != fs_.life_) return Killed();
    std::size_t n = std::min(fs_.chunkSize, data_.size() - at_);
    done = n == 0;
    handedOn_ = handedOn_ && seen;
    // Counted under the path as the caller spelled it, once, and on condition that no step, the
    // closing one included, came without `seen`.
    if (done && handedOn_ && !counted_) ++fs_.readsHandedOn[path_];
    counted_ = counted_ || done;
    if (!done && seen) seen(data_.data() + at_, n);
    at_ += n;
    return std::nullopt;
  }

 private:
  MemoryFiles& fs_;
  std::string path_, data_;
  std::size_t at_ = 0;
  std::size_t life_;
  bool handedOn_ = true, counted_ = false;
};

// Leaves no line in `ops`. Both the test's fault and a missing file come back with the path filled
// in, so the caller can say which file could not be opened.
Result<std::unique_ptr<files::Reader>> MemoryFiles::StartRead(const std::string& path) {
  using R = Result<std::unique_ptr<files::Reader>>;
  if (Dead()) return R::Fail(Killed());
  if (auto f = Fault(path)) {
    f->path = path;
    return R::Fail(*f);
  }
  const Node* n = Find(path);
  if (!n || n->folder) {
    Error e = MakeError(files::codes::kFileNotFound, "CreateFileW");
    e.path = path;
    return R::Fail(e);
  }
  return {std::make_unique<MemoryReader>(*this, path, n->data), {}};
}

// Every step on the caller's thread, one a Wait, in the order the test picked.
class MemoryFiles::MemoryWorkers : public files::Workers {
 public:
  // `running_` takes its size from the member `tasks_`, not from the parameter, which the move has
  // emptied. The members must therefore stay declared in this order.
  MemoryWorkers(std::vector<files::Task> tasks, WorkerOrder order)
      : tasks_(std::move(tasks)), running_(tasks_.size(), true), order_(order) {}
  // Dropping the workers runs what is left of the tasks to the end, so whatever the tasks refer to
  // must outlive this object.
  ~MemoryWorkers() override {
    while (!Wait(0)) {
    }
  }
  // The time limit is ignored. A call runs one step of one task and returns true once no task is
  // left running, in the same call that ends the last one.
  bool Wait(unsigned) override {
    const std::size_t n = tasks_.size();
    // `n` stands for "none found". With no tasks the loop does not run, so the remainder by `n` is
    // not taken with zero.
    std::size_t pick = n;
    for (std::size_t i = 0; i < n && pick == n; ++i) {
      // With three tasks Reverse tries 2, 1, 0. RoundRobin starts behind the task that ran last:
      // after task 1 it tries 2, 0, 1, so one that is finished is passed over.
      std::size_t at = order_ == WorkerOrder::InOrder   ? i
                       : order_ == WorkerOrder::Reverse ? n - 1 - i
                                                        : (last_ + 1 + i) % n;
      if (running_[at]) pick = at;
    }
    if (pick == n) return true;
    last_ = pick;
    // A task returns true while it has more steps to run.
    running_[pick] = tasks_[pick]();
    return std::find(running_.begin(), running_.end(), true) == running_.end();
  }

 private:
  std::vector<files::Task> tasks_;
  std::vector<bool> running_;
  WorkerOrder order_;
  // Adding one to this start value wraps to 0, so the first round begins with task 0.
  std::size_t last_ = SIZE_MAX;
};

std::unique_ptr<files::Workers> MemoryFiles::StartWorkers(std::vector<files::Task> tasks) {
  // The order is read here once; changing `workerOrder` later does not affect workers already
  // started.
  return std::make_unique<MemoryWorkers>(std::move(tasks), workerOrder);
}

files::DriveKind MemoryFiles::KindOfDrive(const std::string& path) {
  auto key = Key(path);
  // A path that gives no key, such as one on a drive that is not ready, is reported as a network
  // drive.
  return key ? drives_.at((*key)[0]).kind : files::DriveKind::Network;
}

// Refusals are checked before anything is made, so a refused copy leaves no temporary and counts
// no change. The one failure after that point is the run's death, which leaves the file behind.
Result<std::unique_ptr<files::Copy>> MemoryFiles::StartCopy(const std::string& source, const std::string& temporary,
                                                            files::FolderRights rights, files::Opening opening) {
  using R = Result<std::unique_ptr<files::Copy>>;
  if (Dead()) return R::Fail(Killed());
  ops.push_back("copy " + source + " -> " + temporary);
  // Runs before the source is looked up, so what the test changes here is what the copy then
  // meets.
  if (beforeCopy) beforeCopy(source);
  if (auto f = Fault(source)) {
    // Failures of the source carry its path, which lets the caller tell them from trouble with the
    // temporary.
    f->path = source;
    return R::Fail(*f);
  }
  if (auto f = Fault(temporary)) return R::Fail(*f);
  const Node* src = Find(source);
  if (!src || src->folder) {
    files::Error e = MakeError(files::codes::kFileNotFound, "CreateFileW");
    e.path = source;  // as the system's copy names the file it could not open
    return R::Fail(std::move(e));
  }
  // What the path itself is, at the moment it is opened: a link anywhere on it, or a second name.
  if (opening == files::Opening::Itself) {
    bool through = false;
    // Tries each folder above the file, past the root: for C:\a\b\f.txt it looks at C:\a and then
    // C:\a\b. Key does not follow a link at the end of what it is given, so a link is seen as
    // itself at its own turn.
    for (std::size_t at = source.find('\\', 3); at != std::string::npos && !through; at = source.find('\\', at + 1)) {
      auto it = nodes_.find(Key(source.substr(0, at)).value_or(""));
      through = it != nodes_.end() && it->second.target;
    }
    // The walk above stops short of the last part, so Examine answers for the file itself: whether
    // it is a link and how many names it has.
    files::Result<files::Placed> placed = Examine(source);
    // A failed Examine refuses the copy with its own error, unless a link was found on the way,
    // which takes its place. Code 0 means no refusal.
    files::Error refused = placed.ok() ? files::Error{} : placed.error;
    if (through || (placed.ok() && placed.value->link))
      refused = MakeError(files::codes::kLinkRefused, "GetFinalPathNameByHandleW");
    else if (placed.ok() && placed.value->hardLinks > 1)
      refused = MakeError(files::codes::kManyNames, "GetFileInformationByHandle");
    if (refused.code) {
      refused.path = source;
      return R::Fail(refused);
    }
  }
  auto key = Key(temporary);
  if (!key) return R::Fail(MakeError(files::codes::kPathNotFound, "CreateFileW"));
  // A copy makes no folders; the one the temporary stands in must be there already.
  auto parent = nodes_.find(Parent(*key));
  if (parent == nodes_.end() || !parent->second.folder)
    return R::Fail(MakeError(files::codes::kPathNotFound, "CreateFileW"));
  // An existing file is not overwritten, so a temporary left by a killed run has to be removed
  // before the same name can be used.
  if (nodes_.count(*key)) return R::Fail(MakeError(80, "CreateFileW"));  // CREATE_NEW
  const Drive& d = drives_.at((*key)[0]);
  // The whole size is tested up front, and the chunks are not tested again. With capacity 100 and
  // 70 used, 30 bytes just fit and 31 are refused.
  if (d.capacity && Used((*key)[0]) + src->data.size() > *d.capacity)
    return R::Fail(MakeError(files::codes::kDiskFull, "SetFileInformationByHandle"));
  std::string data = src->data;
  // Made empty and hidden, under a new identity for which no flushed data exists: until Finish, a
  // power loss leaves it empty even if its name survives.
  Edits created{{*key, Node{temporary, false, std::string(), true, false, ++lastId_}}};
  Made(created, rights);
  NameChange(std::move(created));
  auto copy = std::make_unique<MemoryCopy>(*this, source, std::move(data), *key, temporary);
  if (!Changed("create " + temporary)) return R::Fail(Killed());  // the dead run's copy leaves its file
  return {std::move(copy), {}};
}

files::PathFacts MemoryFiles::Inspect(const std::string& path) {
  const Node* n = Dead() ? nullptr : Find(path);
  if (!n) return {};
  return {n->folder ? files::PathKind::Folder : files::PathKind::File, n->readOnly};
}

// Opened for its attributes alone, which no sharing mode refuses: the faults a test sets on a
// path are not met here.
Result<files::Placed> MemoryFiles::Examine(const std::string& path) {
  using R = Result<files::Placed>;
  if (Dead()) return R::Fail(Killed());
  auto key = Key(path);
  if (!key) return R::Fail(MakeError(files::codes::kPathNotFound, "CreateFileW"));
  auto it = nodes_.find(*key);
  // A missing path is a good answer with default facts, not an error; failure is kept for paths
  // that give no key.
  if (it == nodes_.end()) return {files::Placed{}, {}};
  const Node& n = it->second;
  files::Placed placed{n.folder ? files::PathKind::Folder : files::PathKind::File, n.target.has_value(), 0};
  // A file's names are the nodes that share its identity, itself among them: an ordinary file
  // gives 1, and one more name by AddHardLink gives 2. A folder has one name.
  if (n.folder) placed.hardLinks = 1;
  else
    for (const auto& [k, other] : nodes_) placed.hardLinks += !other.folder && other.id == n.id;
  return {placed, {}};
}

// As Windows renames: a folder takes what it holds along, a link is moved itself and not what it
// leads to, and nothing at `to` is replaced.
Status MemoryFiles::Rename(const std::string& path, const std::string& to) {
  if (Dead()) return Killed();
  ops.push_back("rename " + path + " -> " + to);
  if (auto f = Fault(path)) return f;
  auto from = Key(path);
  auto into = Key(to);
  if (!from || !into || !nodes_.count(*from)) return MakeError(files::codes::kFileNotFound, "SetFileInformationByHandle");
  if ((*from)[0] != (*into)[0]) return MakeError(kNotSameDevice, "SetFileInformationByHandle");
  if (nodes_.count(*into)) return MakeError(kAlreadyExists, "SetFileInformationByHandle");
  auto parent = nodes_.find(Parent(*into));
  // The last test refuses a folder moved into itself, such as C:\A to C:\A\B. The added "\" keeps
  // C:\AB from being taken for something inside C:\A.
  if (parent == nodes_.end() || !parent->second.folder || into->rfind(*from + "\\", 0) == 0)
    return MakeError(files::codes::kPathNotFound, "SetFileInformationByHandle");
  if (held_.count(*from) || folderHolds_.count(*from)) return MakeError(files::codes::kSharingViolation, "CreateFileW");
  Edits moves;
  const std::string prefix = *from + "\\";
  // The root's path ends in "\" already, other folders' paths do not.
  const std::string shown = parent->second.path.back() == '\\' ? parent->second.path : parent->second.path + "\\";
  const std::string name = to.substr(to.find_last_of("\\/") + 1);
  // Keys are flat, so moving a folder means a new key for whatever lies under it. From C:\Old to
  // C:\New, the key C:\OLD\X.TXT becomes C:\NEW\X.TXT and the path C:\Old\x.txt becomes
  // C:\New\x.txt. The nodes keep their identity, and with it their flushed data.
  for (const auto& [k, n] : nodes_) {
    // The prefix ends in "\", so a neighbour such as C:\OLDER stays where it is.
    if (k != *from && k.rfind(prefix, 0) != 0) continue;
    Node moved = n;
    moved.path = shown + name + n.path.substr(nodes_.at(*from).path.size());
    moves.push_back({k, std::nullopt});
    moves.push_back({*into + k.substr(from->size()), std::move(moved)});
  }
  // Every removal first: a new key may be an old one of the same subtree.
  std::stable_partition(moves.begin(), moves.end(), [](const Edit& e) { return !e.node; });
  // Handed over as one set of edits, so after a power loss the folder is wholly under the old name
  // or wholly under the new one.
  NameChange(std::move(moves));
  if (!Changed("rename " + path + " -> " + to)) return Killed();
  return std::nullopt;
}

// Opened for its attributes alone, as Examine opens it: not a change, and no faults met.
Result<std::unique_ptr<files::Lock>> MemoryFiles::HoldFolder(const std::string& folder) {
  using R = Result<std::unique_ptr<files::Lock>>;
  if (Dead()) return R::Fail(Killed());
  auto key = Key(folder);
  auto it = key ? nodes_.find(*key) : nodes_.end();
  if (it == nodes_.end()) return R::Fail(MakeError(files::codes::kPathNotFound, "CreateFileW"));
  // Tested before the folder check, so that a link is refused as a link; holding it would not hold
  // the folder it leads to.
  if (it->second.target) {
    files::Error e = MakeError(files::codes::kLinkRefused, "GetFinalPathNameByHandleW");
    e.path = folder;
    return R::Fail(e);
  }
  if (!it->second.folder) return R::Fail(MakeError(kDirectory, "CreateFileW"));
  return {std::make_unique<MemoryFolderHold>(*this, *key), {}};
}

// Asks ahead whether a fault or a holder stands in the way, and changes nothing. The answer is
// good for now only: `beforePlace` may still take hold of the file when it is placed.
Status MemoryFiles::ProbeReplace(const std::string& path) {
  if (Dead()) return Killed();
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key || !nodes_.count(*key)) return MakeError(files::codes::kFileNotFound, "CreateFileW");
  if (held_.count(*key)) return MakeError(files::codes::kSharingViolation, "CreateFileW");
  return std::nullopt;
}

// An empty name does not mean the file is free, since Hold may be given no program name;
// ProbeReplace tells the two apart.
std::string MemoryFiles::HolderOf(const std::string& path) {
  auto key = Dead() ? std::nullopt : Key(path);
  auto it = key ? held_.find(*key) : held_.end();
  return it == held_.end() ? std::string() : it->second;
}

// Does not wait: null means that the name is taken or the run is dead.
std::unique_ptr<files::Lock> MemoryFiles::TryLock(const std::string& name) {
  if (Dead() || locks_.count(name)) return nullptr;
  return std::make_unique<MemoryLock>(*this, name);
}

// The file need not exist: a hold on a free name refuses a placing there too. A second Hold
// replaces the program's name, and a path without a key is ignored.
void MemoryFiles::Hold(const std::string& path, std::string program) {
  if (auto key = Key(path)) held_[*key] = std::move(program);
}

void MemoryFiles::Release(const std::string& path) {
  if (auto key = Key(path)) held_.erase(*key);
}

Status MemoryFiles::PutInPlace(const std::string& temporary, const std::string& destination) {
  if (Dead()) return Killed();
  ops.push_back("place " + temporary + " -> " + destination);
  // Runs before the checks, so a hold or a removal done here is met by them as another program's
  // would be.
  if (beforePlace) beforePlace(destination);
  if (auto f = Fault(destination)) return f;
  auto from = Key(temporary);
  auto to = Key(destination);
  if (!from || !to || !nodes_.count(*from)) return MakeError(files::codes::kFileNotFound, "MoveFileExW");
  if ((*from)[0] != (*to)[0]) return MakeError(kNotSameDevice, "MoveFileExW");
  auto existing = nodes_.find(*to);
  if (existing != nodes_.end() && (existing->second.readOnly || existing->second.folder))
    return MakeError(files::codes::kAccessDenied, "MoveFileExW");
  if (held_.count(*to)) return MakeError(files::codes::kSharingViolation, "CreateFileW");
  Node moved = nodes_.at(*from);
  // The temporary takes the attributes it must show first, then the name: two calls, two changes.
  if (const bool hidden = existing != nodes_.end() && existing->second.hidden; moved.hidden != hidden) {
    // StartCopy makes its temporary hidden, so placing it over a visible file or a free name takes
    // this extra change, and over a hidden file it does not. A run killed in between leaves the
    // temporary shown and the old file in place.
    moved.hidden = hidden;
    NameChange({{*from, moved}});
    if (!Changed("attributes " + temporary)) return Killed();
  }
  // Replacing keeps the old file's spelling of the name, whatever case the caller used.
  moved.path = existing != nodes_.end() ? existing->second.path : destination;
  // Both edits are one change, so a power loss leaves either the old file with the temporary or
  // the new file, not a state with neither. The node keeps the temporary's identity, and so the
  // data flushed by Finish.
  NameChange({{*from, std::nullopt}, {*to, std::move(moved)}});
  if (!Changed("rename " + temporary + " -> " + destination)) return Killed();
  return std::nullopt;
}

Status MemoryFiles::Remove(const std::string& path) {
  if (Dead()) return Killed();
  ops.push_back("remove " + path);
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key || !nodes_.count(*key)) return MakeError(files::codes::kFileNotFound, "DeleteFileW");
  // As DeleteFileW: a read-only file, or one held open without sharing, refuses.
  if (nodes_.at(*key).readOnly) return MakeError(files::codes::kAccessDenied, "DeleteFileW");
  if (held_.count(*key)) return MakeError(files::codes::kSharingViolation, "DeleteFileW");
  // Just this name goes: another hard link to the file is a node of its own and stays.
  NameChange({{*key, std::nullopt}});
  if (!Changed("remove " + path)) return Killed();
  return std::nullopt;
}

Result<std::string> MemoryFiles::FolderKey(const std::string& folder) {
  if (Dead()) return Result<std::string>::Fail(Killed());
  if (auto f = Fault(folder)) return Result<std::string>::Fail(*f);
  // Follows a link at the end as well, so that different ways to one folder give one key: with a
  // link C:\L to C:\Data, both give C:\DATA.
  auto key = Key(folder, true);
  auto it = key ? nodes_.find(*key) : nodes_.end();
  if (it == nodes_.end()) return Result<std::string>::Fail(MakeError(files::codes::kFileNotFound, "CreateFileW"));
  if (!it->second.folder) return Result<std::string>::Fail(MakeError(kDirectory, "CreateFileW"));
  return {*key, {}};
}

Result<std::string> MemoryFiles::FinalPath(const std::string& folder) {
  Result<std::string> key = FolderKey(folder);
  if (!key.ok()) return key;
  // FolderKey has just found this key, so the lookup succeeds; the path comes back in the case it
  // was created with.
  return {nodes_.at(*key.value).path, {}};
}

Status MemoryFiles::MakeFolder(const std::string& path) {
  if (Dead()) return Killed();
  ops.push_back("make folder " + path);
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key) return MakeError(files::codes::kPathNotFound, "CreateDirectoryW");
  // A folder already there is a success that counts no change, though the call stands in `ops`.
  if (auto it = nodes_.find(*key); it != nodes_.end())
    return it->second.folder ? std::nullopt : Status(MakeError(kAlreadyExists, "CreateDirectoryW"));
  // The parent must exist, unlike in MakeFolderWithRights, so MissingFolders below has just this
  // one folder to give.
  auto parent = nodes_.find(Parent(*key));
  if (parent == nodes_.end() || !parent->second.folder)
    return MakeError(files::codes::kPathNotFound, "CreateDirectoryW");
  Edits made;
  MissingFolders(path, made);
  Made(made, std::nullopt);
  NameChange(std::move(made));
  if (!Changed("make folder " + path)) return Killed();
  return std::nullopt;
}

Status MemoryFiles::RemoveFolder(const std::string& path) {
  if (Dead()) return Killed();
  ops.push_back("remove folder " + path);
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  auto it = key ? nodes_.find(*key) : nodes_.end();
  // A folder already gone is a success that counts nothing, so a run started again after a crash
  // can repeat the removal.
  if (it == nodes_.end()) return std::nullopt;
  if (!it->second.folder) return MakeError(kDirectory, "RemoveDirectoryW");
  if (HasChildren(*key)) return MakeError(kDirNotEmpty, "RemoveDirectoryW");
  if (folderHolds_.count(*key)) return MakeError(files::codes::kSharingViolation, "RemoveDirectoryW");
  NameChange({{*key, std::nullopt}});
  if (!Changed("remove folder " + path)) return Killed();
  return std::nullopt;
}

// As on disk: the bytes go to a temporary file that is flushed and then takes
// the name, so a refusal leaves the old file as it was, and a run killed on
// the way leaves the temporary beside it.
Status MemoryFiles::WriteWhole(const std::string& path, std::string_view bytes, files::FolderRights rights) {
  if (Dead()) return Killed();
  ops.push_back("write " + path);
  return Write(path, bytes, rights);
}

Result<files::Digest> MemoryFiles::HashFile(const std::string& path) {
  if (Dead()) return Result<files::Digest>::Fail(Killed());
  if (auto f = Fault(path)) return Result<files::Digest>::Fail(*f);
  const Node* n = Find(path);
  if (!n || n->folder) return Result<files::Digest>::Fail(MakeError(files::codes::kFileNotFound, "CreateFileW"));
  // A hash reads the whole file, so it counts as one read under the path as named; two spellings
  // of a path are counted apart.
  ++readsHandedOn[path];
  return files::Sha256::Of(n->data);
}

Status MemoryFiles::FlushFile(const std::string& path) {
  if (Dead()) return Killed();
  ops.push_back("flush " + path);
  if (auto f = Fault(path)) return f;
  // A folder's flush carries its drive's pending names as a file's does.
  auto key = Key(path);
  auto it = key ? nodes_.find(*key) : nodes_.end();
  if (it == nodes_.end()) return MakeError(files::codes::kFileNotFound, "CreateFileW");
  // Done before it is counted, so a run that dies on this very change has still made the data
  // durable.
  Flush(*key);
  if (!Changed("flush " + path)) return Killed();
  return std::nullopt;
}

}  // namespace headless
