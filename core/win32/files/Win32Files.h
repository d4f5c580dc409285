// The file services over real Win32 calls, UTF-16 at the boundary: one class per role, and
// Win32Files, the three of this machine together.
#pragma once

#include <windows.h>

#include "core/files/Browsing.h"
#include "core/files/FileOperations.h"
#include "core/files/Machine.h"

namespace win32 {

// Every path-taking call accepts what a user may type (relative, doubled or
// forward separators, any length); see Paths.h for how it reaches the system.
// Why a move may not take the place of what is at `target` (an API path): a
// read-only file or a folder refuses as a replace does, and so does a file held
// open without sharing. Nothing there is fine.
files::Status CheckReplaceable(const std::wstring& target);
// One level (an API path); a folder already there is fine, a file in its place is not.
files::Status CreateFolder(const std::wstring& target);

// What a worker thread may reach first, set up on the caller's thread before any starts: this
// build gives function-local statics no guard (Sha256Cng.cpp, Holders.cpp, Machine.cpp).
void PrepareHashing();
void PrepareHolders();
void PrepareKnownFolders();

// Folders.cpp, Drives.cpp and Reading.cpp.
class Win32Browsing : public files::Browsing {
 public:
  std::string AppFolder() override;
  std::string CurrentFolder() override;
  files::Result<std::string> ReadBytes(const std::string& path, std::size_t limit) override;
  std::string AnsiToUtf8(const std::string& bytes) override;
  std::vector<files::DriveInfo> Drives() override;
  bool IsDriveReady(const std::string& driveText) override;
  std::optional<std::string> ResolveFolder(const std::string& text) override;
  files::Result<std::vector<std::string>> ListFolders(const std::string& folder) override;
  files::Result<std::vector<std::string>> ListFiles(const std::string& folder,
                                                    const std::string& pattern) override;
};

// Folders.cpp, Copy.cpp, Holders.cpp, Durable.cpp and Workers.cpp.
class Win32FileOperations : public files::FileOperations {
 public:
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
  std::unique_ptr<files::Lock> TryLock(const std::string& path) override;
  files::Result<std::unique_ptr<files::Copy>> StartCopy(
      const std::string& source, const std::string& temporary,
      files::FolderRights rights = files::FolderRights::Inherited,
      files::Opening opening = files::Opening::Followed) override;
  files::Status PutInPlace(const std::string& temporary, const std::string& destination) override;
  files::Result<std::unique_ptr<files::Reader>> StartRead(const std::string& path) override;
  std::unique_ptr<files::Workers> StartWorkers(std::vector<files::Task> tasks) override;
  files::DriveKind KindOfDrive(const std::string& path) override;
  files::Status Remove(const std::string& path) override;
  files::Status FlushFile(const std::string& path) override;
  // FolderKey upper-cases with LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE): without
  // LCMAP_LINGUISTIC_CASING that is the file system's own ordinal casing, the same in every language.
  files::Result<std::string> FolderKey(const std::string& folder) override;
  files::Result<std::string> FinalPath(const std::string& folder) override;
  files::Status MakeFolder(const std::string& path) override;
  files::Status RemoveFolder(const std::string& path) override;
  files::Status WriteWhole(const std::string& path, std::string_view bytes,
                           files::FolderRights rights = files::FolderRights::Inherited) override;
  files::Result<files::Digest> HashFile(const std::string& path) override;
 private:
  // What the opened handle is, judged as Examine judges `path`.
  files::Placed PlacedOf(HANDLE place, const BY_HANDLE_FILE_INFORMATION& info, const std::string& path);
};

// Machine.cpp, Registry.cpp and Self.cpp.
class Win32Machine : public files::Machine {
 public:
  bool Elevated() override;
  files::Result<std::string> KnownFolderPath(files::KnownFolder which) override;
  files::Status MakeFolderWithRights(const std::string& path, files::FolderRights rights) override;
  files::Result<bool> RunsOwn(const std::string& path) override;
  std::string TemporaryFolder() override;
  files::Status Register(const files::ListedProgram& entry) override;
  files::Status Unregister(const std::string& id) override;
  std::optional<files::ListedProgram> FindListed(const std::string& id) override;
  std::string SelfPath() override;
  files::Status CopySelf(const std::string& destination,
                         files::FolderRights rights = files::FolderRights::Inherited) override;
  files::Result<int> RunAndWait(const std::string& exe, const std::string& arguments) override;
  files::Moment Now() override;
};

// The three roles of this machine in one object, as Setup.exe's host and the tests hold them.
class Win32Files : public Win32Browsing, public Win32FileOperations, public Win32Machine {
 public:
  ~Win32Files() override;  // out of line (Machine.cpp): one copy of the roles' destructor thunks
};

}  // namespace win32
