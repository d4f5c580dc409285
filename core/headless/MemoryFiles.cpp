// The in-memory machine's model: drives, the tree of folders and files, and the one change counter,
// crash point and power loss that every role's calls go through. Paths are normalised as Windows
// does (case, doubled and trailing separators) so that tests see the platform's behaviour.
#include "core/headless/MemoryFiles.h"

#include <algorithm>

#include "core/files/Ascii.h"

namespace headless {

using files::Error;
using files::Result;
using files::Status;

namespace {

using files::ascii::Upper;  // ASCII, as the keys are

}  // namespace

// Models drives and a tree of nodes keyed by upper-case path, held twice: nodes_ is what running
// calls see, durable_ what a power loss leaves. Name changes reach nodes_ at once and wait in
// pending_, by drive, until Flush finds them durable; file data is kept apart in flushed_, by node
// id. Set-up calls write both trees and bypass the change counter, while Write reports each step
// to Changed so that a crash can fall after it. LosePower rebuilds nodes_ from the durable state.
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

MemoryFiles::~MemoryFiles() = default;

void MemoryFiles::AddDrive(char letter, bool ready, std::string label, files::DriveKind kind) {
  letter = Upper(letter);
  drives_[letter] = Drive{ready, std::move(label), kind, std::nullopt};
  std::string root = std::string(1, letter) + ":\\";
  SetUp({{root, Node{root, true}}});
}

void MemoryFiles::RemoveDrive(char letter) {
  letter = Upper(letter);
  drives_.erase(letter);
  // Left behind, these changes could be applied by a later LosePower and bring the drive's nodes
  // back.
  pending_.erase(letter);
  for (Tree* tree : {&nodes_, &durable_})
    std::erase_if(*tree, [&](const auto& kv) { return kv.first[0] == letter; });
}

void MemoryFiles::SetReady(char letter, bool ready) {
  drives_.at(Upper(letter)).ready = ready;
}

void MemoryFiles::SetCapacity(char letter, std::uint64_t bytes) {
  drives_.at(Upper(letter)).capacity = bytes;
}

// Turns a path into a node's key: upper case, single backslashes, dots resolved, links replaced by
// their targets. The node need not exist. Without links, "c:/setup//a/../b" gives "C:\SETUP\B".
// The result is nullopt for a path with no drive letter, a drive that is absent or not ready, or
// too many links.
std::optional<std::string> MemoryFiles::Key(const std::string& path, bool followLast) const {
  if (path.size() < 2 || !files::ascii::IsLetter(path[0]) || path[1] != ':')
    return std::nullopt;
  char letter = Upper(path[0]);
  auto drive = drives_.find(letter);
  if (drive == drives_.end() || !drive->second.ready) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t pos = 2;
  while (pos <= path.size()) {
    std::size_t next = path.find_first_of("\\/", pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    if (part == "..") {
      // At the root ".." stays there. It is resolved before links are, so it removes a link's own
      // name, not the end of its target.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(Upper(part));
    }
    pos = next + 1;
  }
  // As the system's own limit on links within links.
  constexpr int kMaxHops = 31;
  // One count for the whole path, so a loop of links ends in nullopt.
  int hops = 0;
  auto follow = [&](std::string& key) {
    for (auto it = nodes_.find(key); it != nodes_.end() && it->second.target; it = nodes_.find(key)) {
      if (++hops > kMaxHops) return false;
      key = *it->second.target;
    }
    return true;
  };
  std::string key = std::string(1, letter) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Followed before each part is added: with C:\L linked to C:\D, "C:\L\x" becomes "C:\D\X".
    if (!follow(key)) return std::nullopt;
    key += (key.back() == '\\' ? "" : "\\") + parts[i];
  }
  // Without followLast, a link in the last place keeps its own key.
  if (followLast && !follow(key)) return std::nullopt;
  return key;
}

std::string MemoryFiles::Parent(const std::string& key) {
  auto pos = key.find_last_of('\\');
  // A separator at index 2 is the root's own, so "C:\SETUP" and "C:\" both give "C:\".
  if (pos <= 2) return key.substr(0, 3);
  return key.substr(0, pos);
}

const MemoryFiles::Node* MemoryFiles::Find(const std::string& path) const {
  auto key = Key(path);
  if (!key) return nullptr;
  auto it = nodes_.find(*key);
  return it == nodes_.end() ? nullptr : &it->second;
}

// Collects the folders missing on the way to path, outermost first, by recursing on the text
// before the last separator. Nothing is applied here; the caller does that.
void MemoryFiles::MissingFolders(const std::string& path, Edits& out) const {
  auto key = Key(path);
  if (!key || nodes_.count(*key)) return;
  std::string trimmed = path;
  while (trimmed.size() > 3 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  std::size_t cut = trimmed.find_last_of("\\/");
  MissingFolders(cut <= 2 ? trimmed.substr(0, 2) + "\\" : trimmed.substr(0, cut), out);
  auto there = nodes_.find(Parent(*key));  // or made just before
  const Node& parent = there != nodes_.end() ? there->second : *out.back().node;
  // The parent keeps its stored spelling and only the last part comes from path: "c:\setup\New" is
  // stored as "C:\Setup\New".
  std::string base = parent.path.back() == '\\' ? parent.path : parent.path + "\\";
  out.push_back({*key, Node{base + trimmed.substr(cut + 1), true}});
}

// Writes both trees and counts file data as flushed, so what a test sets up survives a power loss.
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

void MemoryFiles::SetSecurity(const std::string& path, Account owner, unsigned writers) {
  const Node* n = Find(path);
  if (!n) return;
  const std::uint64_t id = n->id;
  const auto key = *Key(path);
  for (Tree* tree : {&nodes_, &durable_})
    for (auto& [k, node] : *tree)
      if (k == key || (id && node.id == id)) {
        node.owner = owner;
        node.writers = writers;
      }
}

void MemoryFiles::AddLink(const std::string& path, const std::string& target, Account owner) {
  auto key = Key(path);
  auto to = Key(target, true);
  if (!key || !to) return;
  AddFolder(path.substr(0, path.find_last_of('\\')));
  Node link{path, true};
  link.target = *to;
  link.owner = owner;
  link.writers = owner | kAdministratorsOnly;
  SetUp({{*key, std::move(link)}});
}

void MemoryFiles::AddHardLink(const std::string& path, const std::string& existing) {
  const Node* n = Find(existing);
  auto key = Key(path);
  if (!n || n->folder || !key) return;
  // The copy keeps the id, which is what makes both names one file to SetSecurity and Flush.
  Node name = *n;
  name.path = path;
  AddFolder(path.substr(0, path.find_last_of('\\')));
  SetUp({{*key, std::move(name)}});
}

// Gives new nodes their owner and writers. Each edit must hold a node, with parents before
// children: a node takes its parent's writers, from the edit just before or else from the tree,
// and adds the run's account. Only the last node gets rights, and AdministratorsChange overrides
// its owner and writers.
void MemoryFiles::Made(Edits& edits, std::optional<files::FolderRights> rights) const {
  for (std::size_t i = 0; i < edits.size(); ++i) {
    Node& node = *edits[i].node;
    const std::string parent = Parent(edits[i].key);
    unsigned writers = kAdministratorsOnly;
    if (i > 0 && edits[i - 1].key == parent) writers = edits[i - 1].node->writers;
    else if (auto it = nodes_.find(parent); it != nodes_.end()) writers = it->second.writers;
    node.owner = RunAccount();
    node.writers = writers | RunAccount();
  }
  if (edits.empty()) return;
  Node& last = *edits.back().node;
  last.rights = rights;
  if (rights == files::FolderRights::AdministratorsChange) {
    last.owner = Administrators;
    last.writers = kAdministratorsOnly;
  }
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
  // A path without a key has no planted error; the caller's own lookup reports it.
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
  // The closing separator keeps siblings apart: under "C:\A", the key "C:\AB\X" must not match.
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

// Called after a change has been made, so a crash here leaves that change in place. On false the
// caller stops and returns Killed.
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

// One call's edits stay together as one pending entry, so a rename becomes durable whole or not at
// all. The list must not be empty, since its first key names the drive.
void MemoryFiles::NameChange(Edits edits) {
  Apply(nodes_, edits);
  pending_[edits.front().key[0]].push_back(std::move(edits));
}

// No more than FlushFileBuffers promises: a file's flush makes durable its data and the names it
// was given (its creation, its renames, its attributes), a folder's the entries made, renamed or
// removed in it; each with the earlier changes of the same names and the folders it stands in.
// Every other change stays pending.
void MemoryFiles::Flush(const std::string& key) {
  const Node& flushed = nodes_.at(key);
  // Data is stored by id, not by name, so it is found under whichever name survives.
  if (!flushed.folder) flushed_[flushed.id] = flushed.data;
  auto drive = pending_.find(key[0]);
  if (drive == pending_.end()) return;
  std::vector<Edits>& list = drive->second;
  auto concerns = [&](const Edit& e) {
    if (flushed.folder) return e.key != key && Parent(e.key) == key;
    return e.node && !e.node->folder && e.node->id == flushed.id;
  };
  std::vector<bool> durable(list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    durable[i] = std::any_of(list[i].begin(), list[i].end(), concerns);
  // Made durable with it: the earlier changes of the same names, and the folders it stands in.
  for (std::size_t i = list.size(); i-- > 0;) {
    // Going from last to first lets one pass suffice: an earlier entry marked here is visited
    // later and marks what it needs in turn.
    if (!durable[i]) continue;
    for (const Edit& e : list[i])
      for (std::size_t j = 0; j < i; ++j)
        durable[j] = durable[j] || std::any_of(list[j].begin(), list[j].end(), [&](const Edit& earlier) {
                       if (earlier.key == e.key) return true;
                       if (!earlier.node || !earlier.node->folder) return false;
                       // Stops at the root, where Parent would return the same key without end.
                       for (std::string folder = Parent(e.key); folder.size() > 3; folder = Parent(folder))
                         if (earlier.key == folder) return true;
                       return false;
                     });
  }
  std::vector<Edits> still;
  // Applied in their first order, since a later entry may replace or remove what an earlier one
  // made.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (durable[i]) Apply(durable_, list[i]);
    else still.push_back(std::move(list[i]));
  }
  if (still.empty()) pending_.erase(drive);
  else list = std::move(still);
}

// Only the process died: nodes_ and the pending changes stay as they are, unlike after LosePower.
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

// The number in survive says how many of a drive's oldest pending changes reached the disk after
// all. With three pending, 2 keeps the first two, 5 keeps all three, and a drive not named keeps
// none.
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
    // A surviving name whose data was never flushed comes back as an empty file; data changed
    // since its flush goes back to the flushed bytes.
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

bool MemoryFiles::HasChildren(const std::string& key) const {
  for (const auto& [k, n] : nodes_)
    if (k != key && Parent(k) == key) return true;
  return false;
}

// Writes through a temporary file beside the target: create, flush, show, rename. The target keeps
// its old bytes until the rename, and a crash before that leaves the temporary behind. The
// refusals all come before the first change.
Status MemoryFiles::Write(const std::string& path, std::string_view bytes, files::FolderRights rights) {
  if (auto f = Fault(path)) return f;
  auto key = Key(path);
  if (!key) return MakeError(files::codes::kPathNotFound, "CreateFileW");
  auto parent = nodes_.find(Parent(*key));
  if (parent == nodes_.end() || !parent->second.folder)
    return MakeError(files::codes::kPathNotFound, "CreateFileW");
  auto existing = nodes_.find(*key);
  const Drive& d = drives_.at((*key)[0]);
  // The old file still counts, as both exist until the rename: with a capacity of 100 and 60 used,
  // writing 50 fails even over the file of 60.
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
  // Created hidden, so ListFiles leaves out a file that is still being written.
  Edits created{{temporaryKey, Node{temporary, false, std::string(bytes), true, false, ++lastId_}}};
  Made(created, rights);
  // Copied before the edits are moved away; the same id ties the flushed data to the later names.
  Node file = *created.front().node;
  NameChange(std::move(created));
  if (!Changed("create " + temporary)) return Killed();
  // Flushed before the rename, so that if the new name survives a power loss its data does too.
  // The attribute change and rename that follow stay pending.
  Flush(temporaryKey);
  if (!Changed("flush " + temporary)) return Killed();
  // Shown before it takes the name, as the result file is: one call, one change.
  file.hidden = false;
  NameChange({{temporaryKey, file}});
  if (!Changed("attributes " + temporary)) return Killed();
  file.path = shown;
  NameChange({{temporaryKey, std::nullopt}, {*key, std::move(file)}});
  if (!Changed("rename " + temporary + " -> " + path)) return Killed();
  return std::nullopt;
}
}  // namespace headless
