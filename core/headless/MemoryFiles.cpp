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
  nodes_[root] = Node{root, true};
}

void MemoryFiles::RemoveDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  drives_.erase(letter);
  std::erase_if(nodes_, [&](const auto& kv) { return kv.first[0] == letter; });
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

void MemoryFiles::AddFolder(const std::string& path) {
  auto key = Key(path);
  if (!key || nodes_.count(*key)) return;
  std::string trimmed = path;
  while (trimmed.size() > 3 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  std::size_t cut = trimmed.find_last_of("\\/");
  AddFolder(cut <= 2 ? trimmed.substr(0, 2) + "\\" : trimmed.substr(0, cut));
  const Node& parent = nodes_.at(Parent(*key));
  std::string base = parent.path.back() == '\\' ? parent.path : parent.path + "\\";
  nodes_[*key] = Node{base + trimmed.substr(cut + 1), true};
}

void MemoryFiles::AddFile(const std::string& path, std::string contents) {
  auto key = Key(path);
  if (!key) return;
  AddFolder(path.substr(0, path.find_last_of('\\')));
  nodes_[*key] = Node{path, false, std::move(contents)};
}

void MemoryFiles::SetReadOnly(const std::string& path, bool readOnly) {
  if (auto key = Key(path); key && nodes_.count(*key)) nodes_[*key].readOnly = readOnly;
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

std::uint64_t MemoryFiles::Used(char letter) const {
  std::uint64_t used = 0;
  for (const auto& [k, n] : nodes_)
    if (k[0] == letter && !n.folder) used += n.data.size();
  return used;
}

Result<std::string> MemoryFiles::ReadBytes(const std::string& path) {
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
  for (const auto& [letter, d] : drives_) out.push_back({letter, d.kind, d.ready ? d.label : ""});
  return out;
}

bool MemoryFiles::IsDriveReady(const std::string& driveText) {
  ++driveChecks;
  if (driveText.empty() || !std::isalpha(static_cast<unsigned char>(driveText[0]))) return false;
  auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(driveText[0]))));
  return it != drives_.end() && it->second.ready;
}

std::optional<std::string> MemoryFiles::ResolveFolder(const std::string& text) {
  ++folderLookups;
  std::string path = text;
  if (path.size() >= 2 && path[1] == ':' && path.size() == 2) path += "\\";
  const Node* n = Find(path);
  if (!n || !n->folder) return std::nullopt;
  return n->path;
}

Result<std::vector<std::string>> MemoryFiles::ListFolders(const std::string& folder) {
  using R = Result<std::vector<std::string>>;
  if (auto f = Fault(folder)) return R::Fail(*f);
  auto key = Key(folder);
  if (!key || !nodes_.count(*key)) return R::Fail(MakeError(files::codes::kPathNotFound, "FindFirstFileW"));
  std::vector<std::string> out;
  for (const auto& [k, n] : nodes_)
    if (n.folder && k != *key && Parent(k) == *key) out.push_back(LastPart(n.path));
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  return {out, {}};
}

Result<std::vector<std::string>> MemoryFiles::ListFiles(const std::string& folder,
                                                        const std::string& pattern) {
  using R = Result<std::vector<std::string>>;
  auto key = Key(folder);
  if (!key || !nodes_.count(*key)) return R::Fail(MakeError(files::codes::kPathNotFound, "FindFirstFileW"));
  std::vector<std::string> out;
  for (const auto& [k, n] : nodes_)
    if (!n.folder && Parent(k) == *key &&
        files::WildcardMatch(std::string_view(pattern), std::string_view(LastPart(n.path)), SameLetter))
      out.push_back(LastPart(n.path));
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  return {out, {}};
}

bool MemoryFiles::FileExists(const std::string& path) {
  const Node* n = Find(path);
  return n && !n->folder;
}

bool MemoryFiles::FolderExists(const std::string& path) {
  const Node* n = Find(path);
  return n && n->folder;
}

Result<std::uint64_t> MemoryFiles::FileSize(const std::string& path) {
  const Node* n = Find(path);
  if (!n || n->folder) return Result<std::uint64_t>::Fail(MakeError(files::codes::kFileNotFound, "GetFileAttributesExW"));
  return {n->data.size(), {}};
}

Result<std::uint64_t> MemoryFiles::FreeSpace(const std::string& folder) {
  auto key = Key(folder);
  if (!key) return Result<std::uint64_t>::Fail(MakeError(files::codes::kPathNotFound, "GetDiskFreeSpaceExW"));
  const Drive& d = drives_.at((*key)[0]);
  if (!d.capacity) return {std::uint64_t{1} << 40, {}};
  std::uint64_t used = Used((*key)[0]);
  return {used >= *d.capacity ? 0 : *d.capacity - used, {}};
}

// The temporary node grows a chunk at a time; dropped unfinished, it goes.
class MemoryFiles::MemoryCopy : public files::Copy {
 public:
  MemoryCopy(MemoryFiles& fs, std::string data, std::string key)
      : fs_(fs), data_(std::move(data)), key_(std::move(key)) {}
  ~MemoryCopy() override {
    if (!finished_) fs_.nodes_.erase(key_);
  }
  std::uint64_t Size() const override { return data_.size(); }
  Status Next(const std::function<void(const char*, std::size_t)>& seen, bool& done) override {
    auto it = fs_.nodes_.find(key_);
    if (it == fs_.nodes_.end()) return MakeError(files::codes::kFileNotFound, "WriteFile");
    std::size_t n = std::min(fs_.chunkSize, data_.size() - at_);
    done = n == 0;
    if (done) return std::nullopt;
    if (seen) seen(data_.data() + at_, n);
    it->second.data.append(data_, at_, n);
    at_ += n;
    return std::nullopt;
  }
  Status Finish() override {
    finished_ = true;
    return std::nullopt;
  }

 private:
  MemoryFiles& fs_;
  std::string data_;
  std::string key_;
  std::size_t at_ = 0;
  bool finished_ = false;
};

class MemoryFiles::MemoryLock : public files::Lock {
 public:
  MemoryLock(MemoryFiles& fs, std::string name) : fs_(fs), name_(std::move(name)) {
    fs_.locks_.insert(name_);
  }
  ~MemoryLock() override { fs_.locks_.erase(name_); }

 private:
  MemoryFiles& fs_;
  std::string name_;
};

Result<std::unique_ptr<files::Copy>> MemoryFiles::StartCopy(const std::string& source,
                                                            const std::string& temporary) {
  using R = Result<std::unique_ptr<files::Copy>>;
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
  nodes_[*key] = Node{temporary, false, std::string(), true};
  return {std::make_unique<MemoryCopy>(*this, src->data, *key), {}};
}

files::PathFacts MemoryFiles::Inspect(const std::string& path) {
  const Node* n = Find(path);
  if (!n) return {};
  return {n->folder ? files::PathKind::Folder : files::PathKind::File, n->readOnly};
}

Status MemoryFiles::ProbeReplace(const std::string& path) {
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key || !nodes_.count(*key)) return MakeError(files::codes::kFileNotFound, "CreateFileW");
  if (held_.count(*key)) return MakeError(files::codes::kSharingViolation, "CreateFileW");
  return std::nullopt;
}

std::string MemoryFiles::HolderOf(const std::string& path) {
  auto key = Key(path);
  auto it = key ? held_.find(*key) : held_.end();
  return it == held_.end() ? std::string() : it->second;
}

std::unique_ptr<files::Lock> MemoryFiles::TryLock(const std::string& name) {
  if (locks_.count(name)) return nullptr;
  return std::make_unique<MemoryLock>(*this, name);
}

void MemoryFiles::Hold(const std::string& path, std::string program) {
  if (auto key = Key(path)) held_[*key] = std::move(program);
}

Status MemoryFiles::PutInPlace(const std::string& temporary, const std::string& destination) {
  ops.push_back("place " + temporary + " -> " + destination);
  if (beforePlace) beforePlace(destination);
  if (auto f = Fault(destination)) return f;
  auto from = Key(temporary);
  auto to = Key(destination);
  if (!from || !to || !nodes_.count(*from)) return MakeError(files::codes::kFileNotFound, "MoveFileExW");
  auto existing = nodes_.find(*to);
  if (existing != nodes_.end() && (existing->second.readOnly || existing->second.folder))
    return MakeError(files::codes::kAccessDenied, "MoveFileExW");
  if (held_.count(*to)) return MakeError(files::codes::kSharingViolation, "CreateFileW");
  Node moved = nodes_.at(*from);
  moved.path = existing != nodes_.end() ? existing->second.path : destination;
  moved.hidden = existing != nodes_.end() && existing->second.hidden;
  nodes_.erase(*from);
  nodes_[*to] = std::move(moved);
  return std::nullopt;
}

Status MemoryFiles::Remove(const std::string& path) {
  ops.push_back("remove " + path);
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key || !nodes_.count(*key)) return MakeError(files::codes::kFileNotFound, "DeleteFileW");
  nodes_.erase(*key);
  return std::nullopt;
}

// ---- the install record's store ----

bool MemoryFiles::HasChildren(const std::string& key) const {
  for (const auto& [k, n] : nodes_)
    if (k != key && Parent(k) == key) return true;
  return false;
}

Result<std::string> MemoryFiles::FolderKey(const std::string& folder) {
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
  std::string folder = storeFolder ? *storeFolder
                       : elevated  ? std::string("C:\\ProgramData\\") + kStoreName
                                   : std::string("C:\\Users\\user\\AppData\\Local\\") + kStoreName;
  if (auto f = Fault(folder)) return Result<std::string>::Fail(*f);
  const Node* n = Find(folder);
  if (n && !n->folder) return Result<std::string>::Fail(MakeError(kAlreadyExists, "CreateDirectoryW"));
  if (!n && make) {
    if (!Key(folder)) return Result<std::string>::Fail(MakeError(files::codes::kPathNotFound, "CreateDirectoryW"));
    ops.push_back("make folder " + folder);
    AddFolder(folder);  // its parents are the system's own folders
  }
  return {folder, {}};
}

Status MemoryFiles::MakeFolder(const std::string& path) {
  ops.push_back("make folder " + path);
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key) return MakeError(files::codes::kPathNotFound, "CreateDirectoryW");
  if (auto it = nodes_.find(*key); it != nodes_.end())
    return it->second.folder ? std::nullopt : Status(MakeError(kAlreadyExists, "CreateDirectoryW"));
  auto parent = nodes_.find(Parent(*key));
  if (parent == nodes_.end() || !parent->second.folder)
    return MakeError(files::codes::kPathNotFound, "CreateDirectoryW");
  AddFolder(path);
  return std::nullopt;
}

Status MemoryFiles::RemoveFolder(const std::string& path) {
  ops.push_back("remove folder " + path);
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  auto it = key ? nodes_.find(*key) : nodes_.end();
  if (it == nodes_.end()) return std::nullopt;
  if (!it->second.folder) return MakeError(kDirectory, "RemoveDirectoryW");
  if (HasChildren(*key)) return MakeError(kDirNotEmpty, "RemoveDirectoryW");
  nodes_.erase(it);
  return std::nullopt;
}

// As on disk: the bytes go to a temporary file that then takes the name, so a
// refusal leaves the old file as it was.
Status MemoryFiles::WriteWhole(const std::string& path, std::string_view bytes) {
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
  nodes_[*key] = Node{shown, false, std::string(bytes)};
  return std::nullopt;
}

Result<files::Digest> MemoryFiles::HashFile(const std::string& path) {
  if (auto f = Fault(path)) return Result<files::Digest>::Fail(*f);
  const Node* n = Find(path);
  if (!n || n->folder) return Result<files::Digest>::Fail(MakeError(files::codes::kFileNotFound, "CreateFileW"));
  return files::Sha256::Of(n->data);
}

Status MemoryFiles::FlushFile(const std::string& path) {
  ops.push_back("flush " + path);
  if (auto f = Fault(path)) return f;
  if (!Find(path)) return MakeError(files::codes::kFileNotFound, "CreateFileW");
  return std::nullopt;
}

// ---- the list of installed programs ----

Status MemoryFiles::Register(const files::Entry& entry) {
  ops.push_back("register " + entry.id);
  if (registryFault) return registryFault;
  if (entry.id.empty() || entry.id.find('\\') != std::string::npos)
    return MakeError(kInvalidName, "RegCreateKeyExW");
  (elevated ? machineEntries_ : userEntries_)[entry.id] = entry;
  return std::nullopt;
}

Status MemoryFiles::Unregister(const std::string& id) {
  ops.push_back("unregister " + id);
  if (registryFault) return registryFault;
  if (id.empty() || id.find('\\') != std::string::npos) return MakeError(kInvalidName, "RegDeleteKeyExW");
  (elevated ? machineEntries_ : userEntries_).erase(id);
  return std::nullopt;
}

std::optional<files::Entry> MemoryFiles::FindEntry(const std::string& id) { return RegisteredEntry(id); }

std::optional<files::Entry> MemoryFiles::RegisteredEntry(const std::string& id) const {
  const auto& entries = elevated ? machineEntries_ : userEntries_;
  auto it = entries.find(id);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

// ---- Setup.exe itself ----

Status MemoryFiles::CopySelf(const std::string& destination) {
  ops.push_back("copy self -> " + destination);
  const Node* self = Find(SelfPath());
  if (!self || self->folder) return MakeError(files::codes::kFileNotFound, "CreateFileW");
  std::string image = self->data;
  return Write(destination, image);
}

Result<int> MemoryFiles::RunAndWait(const std::string& exe, const std::string& arguments) {
  ops.push_back("run " + exe + " " + arguments);
  runs.push_back({exe, arguments});
  if (!FileExists(exe)) return Result<int>::Fail(MakeError(files::codes::kFileNotFound, "CreateProcessW"));
  return {exitCode, {}};
}

Status MemoryFiles::RemoveOnceUnused(const std::string& path) {
  ops.push_back("remove once unused " + path);
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  auto it = key ? nodes_.find(*key) : nodes_.end();
  if (it == nodes_.end()) return std::nullopt;
  if (it->second.folder && HasChildren(*key)) return MakeError(kDirNotEmpty, "RemoveDirectoryW");
  nodes_.erase(it);
  return std::nullopt;
}

}  // namespace headless
