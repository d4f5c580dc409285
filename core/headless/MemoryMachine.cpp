// The in-memory machine's own parts: elevation, known folders, the list of installed programs,
// the running executable and the clock. The list's writes count as changes and lose power as
// the drives do.
#include "core/headless/MemoryFiles.h"

namespace headless {

using files::Error;
using files::Result;
using files::Status;

Result<std::string> MemoryFiles::KnownFolderPath(files::KnownFolder which) {
  if (Dead()) return Result<std::string>::Fail(Killed());
  return {which == files::KnownFolder::ProgramData ? "C:\\ProgramData" : "C:\\Users\\user\\AppData\\Local", {}};
}

// The rights are given to the folder it makes (RightsOf); one already there is left as it is. The
// known folders it is made in are the system's own, there on any machine: those of
// them missing here are made with it.
Status MemoryFiles::MakeFolderWithRights(const std::string& folder, files::FolderRights rights) {
  if (Dead()) return Killed();
  if (auto f = Fault(folder)) return f;
  auto key = Key(folder);
  if (!key) return MakeError(files::codes::kPathNotFound, "CreateDirectoryW");
  const Node* n = Find(folder);
  if (n && !n->folder) return MakeError(kAlreadyExists, "CreateDirectoryW");
  if (n) return std::nullopt;
  ops.push_back("make folder " + folder);
  Edits made;
  MissingFolders(folder, made);
  Made(made, rights);
  NameChange(std::move(made));
  if (!Changed("make folder " + folder)) return Killed();
  return std::nullopt;
}

// Read as Examine reads, past the faults a test sets.
Result<bool> MemoryFiles::RunsOwn(const std::string& path) {
  if (Dead()) return Result<bool>::Fail(Killed());
  const Node* n = Find(path);
  if (!n) return Result<bool>::Fail(MakeError(files::codes::kFileNotFound, "GetSecurityInfo"));
  const unsigned own = kAdministratorsOnly | RunAccount();
  return {(n->owner & own) != 0 && (n->writers & ~own) == 0, {}};
}

std::optional<files::FolderRights> MemoryFiles::RightsOf(const std::string& path) const {
  const Node* n = Find(path);
  return n ? n->rights : std::nullopt;
}

// ---- the list of installed programs ----

Status MemoryFiles::FlushList(std::string written) {
  if (!Changed(std::move(written))) return Killed();
  (elevated ? flushedMachine_ : flushedUser_) = List();
  if (!Changed("flush registry")) return Killed();
  return std::nullopt;
}

Status MemoryFiles::Register(const files::ListedProgram& entry) {
  if (Dead()) return Killed();
  ops.push_back("register " + entry.id);
  if (registryFault) return registryFault;
  if (entry.id.empty() || entry.id.find('\\') != std::string::npos)
    return MakeError(kInvalidName, "RegCreateKeyExW");
  List()[entry.id] = entry;
  return FlushList("register " + entry.id);
}

// A missing entry is not written again, but the list is flushed all the same: a run that died
// before its flush may have removed it.
Status MemoryFiles::Unregister(const std::string& id) {
  if (Dead()) return Killed();
  ops.push_back("unregister " + id);
  if (registryFault) return registryFault;
  if (id.empty() || id.find('\\') != std::string::npos) return MakeError(kInvalidName, "RegDeleteKeyExW");
  if (List().erase(id)) return FlushList("unregister " + id);
  (elevated ? flushedMachine_ : flushedUser_) = List();
  if (!Changed("flush registry")) return Killed();
  return std::nullopt;
}

std::optional<files::ListedProgram> MemoryFiles::FindListed(const std::string& id) {
  if (Dead()) return std::nullopt;
  return RegisteredProgram(id);
}

std::optional<files::ListedProgram> MemoryFiles::RegisteredProgram(const std::string& id) const {
  const auto& entries = elevated ? machineEntries_ : userEntries_;
  auto it = entries.find(id);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

// ---- the running executable ----

Status MemoryFiles::CopySelf(const std::string& destination, files::FolderRights rights) {
  if (Dead()) return Killed();
  ops.push_back("copy self -> " + destination);
  const Node* self = Find(SelfPath());
  if (!self || self->folder) return MakeError(files::codes::kFileNotFound, "CreateFileW");
  std::string image = self->data;
  return Write(destination, image, rights);
}

Result<int> MemoryFiles::RunAndWait(const std::string& exe, const std::string& arguments) {
  if (Dead()) return Result<int>::Fail(Killed());
  ops.push_back("run " + exe + " " + arguments);
  runs.push_back({exe, arguments});
  if (!FileExists(exe)) return Result<int>::Fail(MakeError(files::codes::kFileNotFound, "CreateProcessW"));
  return {exitCode, {}};
}
}  // namespace headless
