// Browsing: the drives, the folders and files in them, and a file read whole. All that the
// toolkit's drive, folder and file lists and a screen that shows a file need.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/files/FileServices.h"

namespace files {

enum class DriveKind { Unknown = 0, Removable, Fixed, Network, CdRom, Ram };

struct DriveInfo {
  char letter = 'C';  // upper case
  DriveKind kind = DriveKind::Unknown;
  std::string label;  // empty when unknown or not ready
};

class Browsing {
 public:
  virtual ~Browsing() = default;

  // The folder that holds the running executable, without a trailing "\".
  virtual std::string AppFolder() = 0;
  virtual std::string CurrentFolder() = 0;

  // Whole-file read of the raw bytes; decoding is the caller's (see Text.h). A file of more than
  // `limit` bytes fails with codes::kFileTooLarge, after reading no more than limit + 1 of them.
  virtual Result<std::string> ReadBytes(const std::string& path, std::size_t limit) = 0;
  // Bytes in the system's ANSI code page, as UTF-8.
  virtual std::string AnsiToUtf8(const std::string& bytes) = 0;

  virtual std::vector<DriveInfo> Drives() = 0;
  // Through the scripting runtime's FileSystemObject on Windows; a look-up
  // that fails counts as not ready.
  virtual bool IsDriveReady(const std::string& driveText) = 0;
  // The full path of the folder the text names, or nullopt when it names none.
  virtual std::optional<std::string> ResolveFolder(const std::string& text) = 0;
  virtual Result<std::vector<std::string>> ListFolders(const std::string& folder) = 0;
  virtual Result<std::vector<std::string>> ListFiles(const std::string& folder,
                                                     const std::string& pattern) = 0;
};

}  // namespace files
