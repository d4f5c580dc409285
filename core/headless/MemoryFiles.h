// File services over an in-memory tree of drives, folders and files, for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/files/FileServices.h"

namespace headless {

class MemoryFiles : public files::FileServices {
 public:
  MemoryFiles();  // drive C: (ready, label "SYSTEM"), app folder C:\Setup

  // ---- the test sets the machine up ----
  void AddDrive(char letter, bool ready = true, std::string label = "",
                files::DriveKind kind = files::DriveKind::Fixed);
  void RemoveDrive(char letter);
  void SetReady(char letter, bool ready);
  void SetCapacity(char letter, std::uint64_t bytes);  // free space = capacity - used
  void AddFolder(const std::string& path);               // with its parents
  void AddFile(const std::string& path, std::string contents);  // with its parents
  void SetReadOnly(const std::string& path, bool readOnly = true);
  void SetAppFolder(std::string path) { appFolder_ = std::move(path); }
  void SetCurrentFolder(std::string path) { currentFolder_ = std::move(path); }
  // Any operation that names this path (as source, temporary or destination) fails so.
  void Fail(const std::string& path, files::Error error);
  // Another program holds the file open without sharing it: replacing it is
  // refused. `program` is the name the system would give, or empty.
  void Hold(const std::string& path, std::string program = "");
  std::size_t chunkSize = 64 * 1024;  // bytes per step of a copy
  // Runs as a file is about to be put in place: another program may act then.
  std::function<void(const std::string& destination)> beforePlace;

  // ---- the test looks ----
  std::optional<std::string> Contents(const std::string& path) const;
  bool IsHidden(const std::string& path) const;
  std::vector<std::string> FilesUnder(const std::string& folder) const;  // full paths, sorted
  std::vector<std::string> ops;  // "read X", "copy X -> Y", "place X -> Y", "remove X"
  int driveChecks = 0;           // IsDriveReady calls
  int folderLookups = 0;         // ResolveFolder calls

  // ---- FileServices ----
  std::string AppFolder() override { return appFolder_; }
  std::string CurrentFolder() override { return currentFolder_; }
  files::Result<std::string> ReadBytes(const std::string& path) override;
  std::string AnsiToUtf8(const std::string& bytes) override;
  std::vector<files::DriveInfo> Drives() override;
  bool IsDriveReady(const std::string& driveText) override;
  std::optional<std::string> ResolveFolder(const std::string& text) override;
  files::Result<std::vector<std::string>> ListFolders(const std::string& folder) override;
  files::Result<std::vector<std::string>> ListFiles(const std::string& folder,
                                                    const std::string& pattern) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  files::Result<std::uint64_t> FileSize(const std::string& path) override;
  files::Result<std::uint64_t> FreeSpace(const std::string& folder) override;
  files::PathFacts Inspect(const std::string& path) override;
  files::Status ProbeReplace(const std::string& path) override;
  std::string HolderOf(const std::string& path) override;
  std::unique_ptr<files::Lock> TryLock(const std::string& name) override;
  files::Result<std::unique_ptr<files::Copy>> StartCopy(const std::string& source,
                                                        const std::string& temporary) override;
  files::Status PutInPlace(const std::string& temporary, const std::string& destination) override;
  files::Status Remove(const std::string& path) override;

  static files::Error MakeError(std::uint32_t code, std::string api = "");

 private:
  struct Node {
    std::string path;  // as created, for display
    bool folder = false;
    std::string data;
    bool hidden = false;
    bool readOnly = false;
  };
  struct Drive {
    bool ready = true;
    std::string label;
    files::DriveKind kind = files::DriveKind::Fixed;
    std::optional<std::uint64_t> capacity;
  };
  // Upper-case key with one "\" between parts and no trailing "\" but the root's,
  // or nullopt when the text is not an absolute path on a known, ready drive.
  std::optional<std::string> Key(const std::string& path) const;
  static std::string Parent(const std::string& key);
  const Node* Find(const std::string& path) const;
  files::Status Fault(const std::string& path) const;
  std::uint64_t Used(char letter) const;

  std::map<char, Drive> drives_;
  std::map<std::string, Node> nodes_;
  std::map<std::string, files::Error> faults_;
  std::map<std::string, std::string> held_;  // key -> the program holding it
  std::map<std::string, int> locks_;
  class MemoryCopy;
  class MemoryLock;
  std::string appFolder_ = "C:\\Setup";
  std::string currentFolder_ = "C:\\Setup";
};

}  // namespace headless
