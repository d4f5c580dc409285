// The in-memory machine: paths are normalised as Windows does (case, doubled
// and trailing separators) so that tests see the platform's behaviour.
#include "core/headless/MemoryFiles.h"

#include <algorithm>
#include <cctype>

#include "core/files/Sha256.h"
#include "core/files/Text.h"
#include "core/files/Wildcard.h"

namespace headless {

using files::Error;
using files::Result;
using files::Status;

namespace {

// The system's codes for the store's own refusals.
constexpr std::uint32_t kInvalidName = 123;
constexpr std::uint32_t kDirNotEmpty = 145;
constexpr std::uint32_t kAlreadyExists = 183;
constexpr std::uint32_t kDirectory = 267;
constexpr std::uint32_t kNotSameDevice = 17;

constexpr char kStoreName[] = "Pack Maruvel Sorvane 6";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool SameLetter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

std::string LastPart(const std::string& path) {
  auto pos = path.find_last_of('\\');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

}  // namespace

Error MemoryFiles::MakeError(std::uint32_t code, std::string api) {
  std::string reason;
  switch (code) {
    case files::codes::kFileNotFound: reason = "The system cannot find the file specified."; break;
    case files::codes::kPathNotFound: reason = "The system cannot find the path specified."; break;
    case files::codes::kAccessDenied: reason = "Access is denied."; break;
    case files::codes::kSharingViolation:
      reason = "The process cannot access the file because it is being used by another process.";
      break;
    case files::codes::kDiskFull: reason = "There is not enough space on the disk."; break;
    case kProcessTerminated: reason = "The process terminated unexpectedly."; break;
    default: reason = "Error " + std::to_string(code) + ".";
  }
  return Error{std::move(api), code, std::move(reason)};
}

MemoryFiles::MemoryFiles() {
  AddDrive('C', true, "SYSTEM");
  AddFolder("C:\\Setup");
}

void MemoryFiles::AddDrive(char letter, bool ready, std::string label, files::DriveKind kind) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  drives_[letter] = Drive{ready, std::move(label), kind, std::nullopt};
  std::string root = std::string(1, letter) + ":\\";
  SetUp({{root, Node{root, true}}});
}

void MemoryFiles::RemoveDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  drives_.erase(letter);
  pending_.erase(letter);
  for (Tree* tree : {&nodes_, &durable_})
    std::erase_if(*tree, [&](const auto& kv) { return kv.first[0] == letter; });
}

void MemoryFiles::SetReady(char letter, bool ready) {
  drives_.at(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))).ready = ready;
}

void MemoryFiles::SetCapacity(char letter, std::uint64_t bytes) {
  drives_.at(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))).capacity = bytes;
}

std::optional<std::string> MemoryFiles::Key(const std::string& path) const {
  if (path.size() < 2 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':')
    return std::nullopt;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  auto drive = drives_.find(letter);
  if (drive == drives_.end() || !drive->second.ready) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t pos = 2;
  while (pos <= path.size()) {
    std::size_t next = path.find_first_of("\\/", pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(Upper(part));
    }
    pos = next + 1;
  }
  std::string key = std::string(1, letter) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) key += (i ? "\\" : "") + parts[i];
  return key;
}

std::string MemoryFiles::Parent(const std::string& key) {
  auto pos = key.find_last_of('\\');
  if (pos <= 2) return key.substr(0, 3);
  return key.substr(0, pos);
}

const MemoryFiles::Node* MemoryFiles::Find(const std::string& path) const {
  auto key = Key(path);
  if (!key) return nullptr;
  auto it = nodes_.find(*key);
  return it == nodes_.end() ? nullptr : &it->second;
}

void MemoryFiles::MissingFolders(const std::string& path, Edits& out) const {
  auto key = Key(path);
  if (!key || nodes_.count(*key)) return;
  std::string trimmed = path;
  while (trimmed.size() > 3 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  std::size_t cut = trimmed.find_last_of("\\/");
  MissingFolders(cut <= 2 ? trimmed.substr(0, 2) + "\\" : trimmed.substr(0, cut), out);
  auto there = nodes_.find(Parent(*key));  // or made just before
  const Node& parent = there != nodes_.end() ? there->second : *out.back().node;
  std::string base = parent.path.back() == '\\' ? parent.path : parent.path + "\\";
  out.push_back({*key, Node{base + trimmed.substr(cut + 1), true}});
}

void MemoryFiles::SetUp(const Edits& edits) {
  Apply(nodes_, edits);
  Apply(durable_, edits);
  for (const Edit& e : edits)
    if (e.node && !e.node->folder) flushed_[e.node->id] = e.node->data;
}

void MemoryFiles::AddFolder(const std::string& path) {
  Edits made;
  MissingFolders(path, made);
  SetUp(made);
}

void MemoryFiles::AddFile(const std::string& path, std::string contents) {
  auto key = Key(path);
  if (!key) return;
  AddFolder(path.substr(0, path.find_last_of('\\')));
  SetUp({{*key, Node{path, false, std::move(contents), false, false, ++lastId_}}});
}

void MemoryFiles::SetReadOnly(const std::string& path, bool readOnly) {
  auto key = Key(path);
  if (!key) return;
  for (Tree* tree : {&nodes_, &durable_})
    if (auto it = tree->find(*key); it != tree->end()) it->second.readOnly = readOnly;
}

void MemoryFiles::Fail(const std::string& path, Error error) {
  if (auto key = Key(path)) faults_[*key] = std::move(error);
}

Status MemoryFiles::Fault(const std::string& path) const {
  auto key = Key(path);
  if (!key) return std::nullopt;
  auto it = faults_.find(*key);
  if (it == faults_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> MemoryFiles::Contents(const std::string& path) const {
  const Node* n = Find(path);
  if (!n || n->folder) return std::nullopt;
  return n->data;
}

bool MemoryFiles::IsHidden(const std::string& path) const {
  const Node* n = Find(path);
  return n && n->hidden;
}

std::vector<std::string> MemoryFiles::FilesUnder(const std::string& folder) const {
  std::vector<std::string> out;
  auto key = Key(folder);
  if (!key) return out;
  std::string prefix = key->back() == '\\' ? *key : *key + "\\";
  for (const auto& [k, n] : nodes_)
    if (!n.folder && k.rfind(prefix, 0) == 0) out.push_back(n.path);
  return out;
}

std::vector<std::string> MemoryFiles::FoldersUnder(const std::string& folder) const {
  std::vector<std::string> out;
  auto key = Key(folder);
  if (!key) return out;
  std::string prefix = key->back() == '\\' ? *key : *key + "\\";
  for (const auto& [k, n] : nodes_)
    if (n.folder && k != *key && k.rfind(prefix, 0) == 0) out.push_back(n.path);
  return out;
}

// ---- crash points and power loss ----

Error MemoryFiles::Killed() { return MakeError(kProcessTerminated); }

bool MemoryFiles::Changed(std::string line) {
  ++changes;
  changeLog.push_back(std::move(line));
  return !Dead();
}

void MemoryFiles::Apply(Tree& tree, const Edits& edits) {
  for (const Edit& e : edits) {
    if (e.node) tree[e.key] = *e.node;
    else tree.erase(e.key);
  }
}

void MemoryFiles::NameChange(Edits edits) {
  Apply(nodes_, edits);
  pending_[edits.front().key[0]].push_back(std::move(edits));
}

void MemoryFiles::Flush(const std::string& key) {
  const Node& file = nodes_.at(key);
  flushed_[file.id] = file.data;
  auto drive = pending_.find(key[0]);
  if (drive == pending_.end()) return;
  for (const Edits& edits : drive->second) Apply(durable_, edits);
  pending_.erase(drive);
}

void MemoryFiles::Revive() {
  dieAfter.reset();
  ++life_;
}

std::map<char, std::size_t> MemoryFiles::PendingChanges() const {
  std::map<char, std::size_t> out;
  for (const auto& [letter, list] : pending_)
    if (!list.empty()) out[letter] = list.size();
  return out;
}

void MemoryFiles::LosePower(const std::map<char, std::size_t>& survive) {
  for (const auto& [letter, list] : pending_) {
    auto kept = survive.find(letter);
    std::size_t n = kept == survive.end() ? 0 : std::min(kept->second, list.size());
    for (std::size_t i = 0; i < n; ++i) Apply(durable_, list[i]);
  }
  pending_.clear();
  nodes_ = durable_;
  for (auto& [key, node] : nodes_) {
    if (node.folder) continue;
    auto data = flushed_.find(node.id);
    node.data = data == flushed_.end() ? std::string() : data->second;
  }
  durable_ = nodes_;
  machineEntries_ = flushedMachine_;
  userEntries_ = flushedUser_;
  locks_.clear();
  Revive();
}

std::uint64_t MemoryFiles::Used(char letter) const {
  std::uint64_t used = 0;
  for (const auto& [k, n] : nodes_)
    if (k[0] == letter && !n.folder) used += n.data.size();
  return used;
}

Result<std::string> MemoryFiles::ReadBytes(const std::string& path) {
  if (Dead()) return Result<std::string>::Fail(Killed());
  ops.push_back("read " + path);
  if (auto f = Fault(path)) return Result<std::string>::Fail(*f);
  const Node* n = Find(path);
  if (!n || n->folder) return Result<std::string>::Fail(MakeError(files::codes::kFileNotFound, "CreateFileW"));
  return {n->data, {}};
}

std::string MemoryFiles::AnsiToUtf8(const std::string& bytes) {
  return files::Windows1252ToUtf8(bytes);
}

std::vector<files::DriveInfo> MemoryFiles::Drives() {
  std::vector<files::DriveInfo> out;
  if (Dead()) return out;
  for (const auto& [letter, d] : drives_) out.push_back({letter, d.kind, d.ready ? d.label : ""});
  return out;
}

bool MemoryFiles::IsDriveReady(const std::string& driveText) {
  if (Dead()) return false;
  ++driveChecks;
  if (driveText.empty() || !std::isalpha(static_cast<unsigned char>(driveText[0]))) return false;
  auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(driveText[0]))));
  return it != drives_.end() && it->second.ready;
}

std::optional<std::string> MemoryFiles::ResolveFolder(const std::string& text) {
  if (Dead()) return std::nullopt;
  ++folderLookups;
  std::string path = text;
  if (path.size() >= 2 && path[1] == ':' && path.size() == 2) path += "\\";
  const Node* n = Find(path);
  if (!n || !n->folder) return std::nullopt;
  return n->path;
}

Result<std::vector<std::string>> MemoryFiles::ListFolders(const std::string& folder) {
  using R = Result<std::vector<std::string>>;
  if (Dead()) return R::Fail(Killed());
  if (auto f = Fault(folder)) return R::Fail(*f);
  auto key = Key(folder);
  if (!key || !nodes_.count(*key)) return R::Fail(MakeError(files::codes::kPathNotFound, "FindFirstFileW"));
  std::vector<std::string> out;
  for (const auto& [k, n] : nodes_)
    if (n.folder && k != *key && Parent(k) == *key) out.push_back(LastPart(n.path));
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  return {out, {}};
}

// As the system's lists, hidden files stay out.
Result<std::vector<std::string>> MemoryFiles::ListFiles(const std::string& folder,
                                                        const std::string& pattern) {
  return Listed(folder, [&](const Node& n) {
    return !n.hidden && files::WildcardMatch(std::string_view(pattern), std::string_view(LastPart(n.path)), SameLetter);
  });
}

Result<std::vector<std::string>> MemoryFiles::ListEveryFile(const std::string& folder) {
  return Listed(folder, [](const Node&) { return true; });
}

Result<std::vector<std::string>> MemoryFiles::Listed(const std::string& folder,
                                                     const std::function<bool(const Node&)>& wanted) const {
  using R = Result<std::vector<std::string>>;
  if (Dead()) return R::Fail(Killed());
  auto key = Key(folder);
  if (!key || !nodes_.count(*key)) return R::Fail(MakeError(files::codes::kPathNotFound, "FindFirstFileW"));
  std::vector<std::string> out;
  for (const auto& [k, n] : nodes_)
    if (!n.folder && Parent(k) == *key && wanted(n)) out.push_back(LastPart(n.path));
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  return {out, {}};
}

bool MemoryFiles::FileExists(const std::string& path) {
  const Node* n = Dead() ? nullptr : Find(path);
  return n && !n->folder;
}

bool MemoryFiles::FolderExists(const std::string& path) {
  const Node* n = Dead() ? nullptr : Find(path);
  return n && n->folder;
}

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
  const Drive& d = drives_.at((*key)[0]);
  if (!d.capacity) return {std::uint64_t{1} << 40, {}};
  std::uint64_t used = Used((*key)[0]);
  return {used >= *d.capacity ? 0 : *d.capacity - used, {}};
}

// The temporary node grows a chunk at a time; dropped unfinished, it goes. A
// copy the dead run started does nothing more: its temporary stays behind.
class MemoryFiles::MemoryCopy : public files::Copy {
 public:
  MemoryCopy(MemoryFiles& fs, std::string data, std::string key, std::string shown)
      : fs_(fs), data_(std::move(data)), key_(std::move(key)), shown_(std::move(shown)), life_(fs.life_) {}
  ~MemoryCopy() override {
    if (finished_ || Gone() || !fs_.nodes_.count(key_)) return;
    fs_.NameChange({{key_, std::nullopt}});
    fs_.Changed("remove " + shown_);
  }
  std::uint64_t Size() const override { return data_.size(); }
  Status Next(const std::function<void(const char*, std::size_t)>& seen, bool& done) override {
    if (Gone()) return Killed();
    auto it = fs_.nodes_.find(key_);
    if (it == fs_.nodes_.end()) return MakeError(files::codes::kFileNotFound, "WriteFile");
    std::size_t n = std::min(fs_.chunkSize, data_.size() - at_);
    done = n == 0;
    if (done) return std::nullopt;
    if (seen) seen(data_.data() + at_, n);
    it->second.data.append(data_, at_, n);
    at_ += n;
    if (!fs_.Changed("write chunk " + shown_)) return Killed();
    return std::nullopt;
  }
  Status Finish() override {
    if (Gone()) return Killed();
    if (!fs_.nodes_.count(key_)) return MakeError(files::codes::kFileNotFound, "FlushFileBuffers");
    finished_ = true;
    fs_.Flush(key_);
    if (!fs_.Changed("flush " + shown_)) return Killed();
    return std::nullopt;
  }

 private:
  bool Gone() const { return fs_.Dead() || life_ != fs_.life_; }

  MemoryFiles& fs_;
  std::string data_;
  std::string key_, shown_;
  std::size_t at_ = 0;
  std::size_t life_;
  bool finished_ = false;
};

// Holds its name until dropped, unless a power loss freed it and another took it since.
class MemoryFiles::MemoryLock : public files::Lock {
 public:
  MemoryLock(MemoryFiles& fs, std::string name) : fs_(fs), name_(std::move(name)), token_(++fs.lastLock_) {
    fs_.locks_[name_] = token_;
  }
  ~MemoryLock() override {
    if (auto it = fs_.locks_.find(name_); it != fs_.locks_.end() && it->second == token_) fs_.locks_.erase(it);
  }

 private:
  MemoryFiles& fs_;
  std::string name_;
  std::uint64_t token_;
};

Result<std::unique_ptr<files::Copy>> MemoryFiles::StartCopy(const std::string& source,
                                                            const std::string& temporary) {
  using R = Result<std::unique_ptr<files::Copy>>;
  if (Dead()) return R::Fail(Killed());
  ops.push_back("copy " + source + " -> " + temporary);
  if (auto f = Fault(source)) {
    f->path = source;
    return R::Fail(*f);
  }
  if (auto f = Fault(temporary)) return R::Fail(*f);
  const Node* src = Find(source);
  if (!src || src->folder) return R::Fail(MakeError(files::codes::kFileNotFound, "CreateFileW"));
  auto key = Key(temporary);
  if (!key) return R::Fail(MakeError(files::codes::kPathNotFound, "CreateFileW"));
  auto parent = nodes_.find(Parent(*key));
  if (parent == nodes_.end() || !parent->second.folder)
    return R::Fail(MakeError(files::codes::kPathNotFound, "CreateFileW"));
  if (nodes_.count(*key)) return R::Fail(MakeError(80, "CreateFileW"));  // CREATE_NEW
  const Drive& d = drives_.at((*key)[0]);
  if (d.capacity && Used((*key)[0]) + src->data.size() > *d.capacity)
    return R::Fail(MakeError(files::codes::kDiskFull, "SetFileInformationByHandle"));
  std::string data = src->data;
  NameChange({{*key, Node{temporary, false, std::string(), true, false, ++lastId_}}});
  auto copy = std::make_unique<MemoryCopy>(*this, std::move(data), *key, temporary);
  if (!Changed("create " + temporary)) return R::Fail(Killed());  // the dead run's copy leaves its file
  return {std::move(copy), {}};
}

files::PathFacts MemoryFiles::Inspect(const std::string& path) {
  const Node* n = Dead() ? nullptr : Find(path);
  if (!n) return {};
  return {n->folder ? files::PathKind::Folder : files::PathKind::File, n->readOnly};
}

Status MemoryFiles::ProbeReplace(const std::string& path) {
  if (Dead()) return Killed();
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key || !nodes_.count(*key)) return MakeError(files::codes::kFileNotFound, "CreateFileW");
  if (held_.count(*key)) return MakeError(files::codes::kSharingViolation, "CreateFileW");
  return std::nullopt;
}

std::string MemoryFiles::HolderOf(const std::string& path) {
  auto key = Dead() ? std::nullopt : Key(path);
  auto it = key ? held_.find(*key) : held_.end();
  return it == held_.end() ? std::string() : it->second;
}

std::unique_ptr<files::Lock> MemoryFiles::TryLock(const std::string& name) {
  if (Dead() || locks_.count(name)) return nullptr;
  return std::make_unique<MemoryLock>(*this, name);
}

void MemoryFiles::Hold(const std::string& path, std::string program) {
  if (auto key = Key(path)) held_[*key] = std::move(program);
}

Status MemoryFiles::PutInPlace(const std::string& temporary, const std::string& destination) {
  if (Dead()) return Killed();
  ops.push_back("place " + temporary + " -> " + destination);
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
  moved.path = existing != nodes_.end() ? existing->second.path : destination;
  moved.hidden = existing != nodes_.end() && existing->second.hidden;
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
  NameChange({{*key, std::nullopt}});
  if (!Changed("remove " + path)) return Killed();
  return std::nullopt;
}

// ---- the install record's store ----

bool MemoryFiles::HasChildren(const std::string& key) const {
  for (const auto& [k, n] : nodes_)
    if (k != key && Parent(k) == key) return true;
  return false;
}

Result<std::string> MemoryFiles::FolderKey(const std::string& folder) {
  if (Dead()) return Result<std::string>::Fail(Killed());
  if (auto f = Fault(folder)) return Result<std::string>::Fail(*f);
  auto key = Key(folder);
  auto it = key ? nodes_.find(*key) : nodes_.end();
  if (it == nodes_.end()) return Result<std::string>::Fail(MakeError(files::codes::kFileNotFound, "CreateFileW"));
  if (!it->second.folder) return Result<std::string>::Fail(MakeError(kDirectory, "CreateFileW"));
  return {*key, {}};
}

Result<std::string> MemoryFiles::FinalPath(const std::string& folder) {
  Result<std::string> key = FolderKey(folder);
  if (!key.ok()) return key;
  return {nodes_.at(*key.value).path, {}};
}

Result<std::string> MemoryFiles::StoreFolder(bool make) {
  if (Dead()) return Result<std::string>::Fail(Killed());
  std::string folder = storeFolder ? *storeFolder
                       : elevated  ? std::string("C:\\ProgramData\\") + kStoreName
                                   : std::string("C:\\Users\\user\\AppData\\Local\\") + kStoreName;
  if (auto f = Fault(folder)) return Result<std::string>::Fail(*f);
  const Node* n = Find(folder);
  if (n && !n->folder) return Result<std::string>::Fail(MakeError(kAlreadyExists, "CreateDirectoryW"));
  if (!n && make) {
    if (!Key(folder)) return Result<std::string>::Fail(MakeError(files::codes::kPathNotFound, "CreateDirectoryW"));
    ops.push_back("make folder " + folder);
    Edits made;
    MissingFolders(folder, made);  // its parents are the system's own folders
    NameChange(std::move(made));
    if (!Changed("make folder " + folder)) return Result<std::string>::Fail(Killed());
  }
  return {folder, {}};
}

Status MemoryFiles::MakeFolder(const std::string& path) {
  if (Dead()) return Killed();
  ops.push_back("make folder " + path);
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key) return MakeError(files::codes::kPathNotFound, "CreateDirectoryW");
  if (auto it = nodes_.find(*key); it != nodes_.end())
    return it->second.folder ? std::nullopt : Status(MakeError(kAlreadyExists, "CreateDirectoryW"));
  auto parent = nodes_.find(Parent(*key));
  if (parent == nodes_.end() || !parent->second.folder)
    return MakeError(files::codes::kPathNotFound, "CreateDirectoryW");
  Edits made;
  MissingFolders(path, made);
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
  if (it == nodes_.end()) return std::nullopt;
  if (!it->second.folder) return MakeError(kDirectory, "RemoveDirectoryW");
  if (HasChildren(*key)) return MakeError(kDirNotEmpty, "RemoveDirectoryW");
  NameChange({{*key, std::nullopt}});
  if (!Changed("remove folder " + path)) return Killed();
  return std::nullopt;
}

// As on disk: the bytes go to a temporary file that is flushed and then takes
// the name, so a refusal leaves the old file as it was, and a run killed on
// the way leaves the temporary beside it.
Status MemoryFiles::WriteWhole(const std::string& path, std::string_view bytes) {
  if (Dead()) return Killed();
  ops.push_back("write " + path);
  return Write(path, bytes);
}

Status MemoryFiles::Write(const std::string& path, std::string_view bytes) {
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key) return MakeError(files::codes::kPathNotFound, "CreateFileW");
  auto parent = nodes_.find(Parent(*key));
  if (parent == nodes_.end() || !parent->second.folder)
    return MakeError(files::codes::kPathNotFound, "CreateFileW");
  auto existing = nodes_.find(*key);
  const Drive& d = drives_.at((*key)[0]);
  if (d.capacity && Used((*key)[0]) + bytes.size() > *d.capacity)
    return MakeError(files::codes::kDiskFull, "WriteFile");
  if (existing != nodes_.end() && (existing->second.readOnly || existing->second.folder))
    return MakeError(files::codes::kAccessDenied, "MoveFileExW");
  if (held_.count(*key)) return MakeError(files::codes::kSharingViolation, "CreateFileW");
  std::string shown = existing != nodes_.end() ? existing->second.path : path;
  std::string temporary, temporaryKey;
  do {
    temporary = path + "." + std::to_string(++lastTemporary_) + ".tmp";
    temporaryKey = *Key(temporary);
  } while (nodes_.count(temporaryKey));
  Node file{temporary, false, std::string(bytes), true, false, ++lastId_};
  NameChange({{temporaryKey, file}});
  if (!Changed("create " + temporary)) return Killed();
  Flush(temporaryKey);
  if (!Changed("flush " + temporary)) return Killed();
  file.path = shown;
  file.hidden = false;
  NameChange({{temporaryKey, std::nullopt}, {*key, std::move(file)}});
  if (!Changed("rename " + temporary + " -> " + path)) return Killed();
  return std::nullopt;
}

Result<files::Digest> MemoryFiles::HashFile(const std::string& path) {
  if (Dead()) return Result<files::Digest>::Fail(Killed());
  if (auto f = Fault(path)) return Result<files::Digest>::Fail(*f);
  const Node* n = Find(path);
  if (!n || n->folder) return Result<files::Digest>::Fail(MakeError(files::codes::kFileNotFound, "CreateFileW"));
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
  Flush(*key);
  if (!Changed("flush " + path)) return Killed();
  return std::nullopt;
}

// ---- the list of installed programs ----

Status MemoryFiles::FlushList(std::string written) {
  if (!Changed(std::move(written))) return Killed();
  (elevated ? flushedMachine_ : flushedUser_) = List();
  if (!Changed("flush registry")) return Killed();
  return std::nullopt;
}

Status MemoryFiles::Register(const files::Entry& entry) {
  if (Dead()) return Killed();
  ops.push_back("register " + entry.id);
  if (registryFault) return registryFault;
  if (entry.id.empty() || entry.id.find('\\') != std::string::npos)
    return MakeError(kInvalidName, "RegCreateKeyExW");
  List()[entry.id] = entry;
  return FlushList("register " + entry.id);
}

// A missing entry is left as it is, with nothing to flush.
Status MemoryFiles::Unregister(const std::string& id) {
  if (Dead()) return Killed();
  ops.push_back("unregister " + id);
  if (registryFault) return registryFault;
  if (id.empty() || id.find('\\') != std::string::npos) return MakeError(kInvalidName, "RegDeleteKeyExW");
  if (!List().erase(id)) return std::nullopt;
  return FlushList("unregister " + id);
}

std::optional<files::Entry> MemoryFiles::FindEntry(const std::string& id) {
  if (Dead()) return std::nullopt;
  return RegisteredEntry(id);
}

std::optional<files::Entry> MemoryFiles::RegisteredEntry(const std::string& id) const {
  const auto& entries = elevated ? machineEntries_ : userEntries_;
  auto it = entries.find(id);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

// ---- Setup.exe itself ----

Status MemoryFiles::CopySelf(const std::string& destination) {
  if (Dead()) return Killed();
  ops.push_back("copy self -> " + destination);
  const Node* self = Find(SelfPath());
  if (!self || self->folder) return MakeError(files::codes::kFileNotFound, "CreateFileW");
  std::string image = self->data;
  return Write(destination, image);
}

Result<int> MemoryFiles::RunAndWait(const std::string& exe, const std::string& arguments) {
  if (Dead()) return Result<int>::Fail(Killed());
  ops.push_back("run " + exe + " " + arguments);
  runs.push_back({exe, arguments});
  if (!FileExists(exe)) return Result<int>::Fail(MakeError(files::codes::kFileNotFound, "CreateProcessW"));
  return {exitCode, {}};
}

}  // namespace headless
