// The file and drive operations that screens call from their handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace files {

// A failed platform call: which API, its code, and the system's own words.
struct Error {
  std::string api;
  std::uint32_t code = 0;
  std::string reason;  // UTF-8, in the system's language
};

// The codes a caller may need to tell apart, whatever the platform.
namespace codes {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kDiskFull = 112;
}  // namespace codes

using Status = std::optional<Error>;  // nullopt: success

template <class T>
struct Result {
  std::optional<T> value;
  Error error;
  bool ok() const { return value.has_value(); }
  static Result Fail(Error e) { return Result{std::nullopt, std::move(e)}; }
};

enum class DriveKind { Unknown = 0, Removable, Fixed, Network, CdRom, Ram };

struct DriveInfo {
  char letter = 'C';  // upper case
  DriveKind kind = DriveKind::Unknown;
  std::string label;  // empty when unknown or not ready
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  // The folder that holds the wizard's executable, without a trailing "\".
  virtual std::string AppFolder() = 0;
  virtual std::string CurrentFolder() = 0;

  // Whole-file read of the raw bytes; decoding is the caller's (see Text.h).
  virtual Result<std::string> ReadBytes(const std::string& path) = 0;
  // Bytes in the system's ANSI code page, as UTF-8.
  virtual std::string AnsiToUtf8(const std::string& bytes) = 0;

  // Drives and listings for the drive, folder and file lists.
  virtual std::vector<DriveInfo> Drives() = 0;
  // Through the scripting runtime's FileSystemObject on Windows; a look-up
  // that fails counts as not ready.
  virtual bool IsDriveReady(const std::string& driveText) = 0;
  // The full path of the folder the text names, or nullopt when it names none.
  virtual std::optional<std::string> ResolveFolder(const std::string& text) = 0;
  virtual Result<std::vector<std::string>> ListFolders(const std::string& folder) = 0;
  virtual Result<std::vector<std::string>> ListFiles(const std::string& folder,
                                                     const std::string& pattern) = 0;

  // Facts the install checks before it copies anything.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual Result<std::uint64_t> FileSize(const std::string& path) = 0;
  virtual Result<std::uint64_t> FreeSpace(const std::string& folder) = 0;

  // Copies to a new file that no one else sees yet (hidden, flushed to disk).
  virtual Status CopyToTemporary(const std::string& source, const std::string& temporary) = 0;
  // Puts a finished temporary file in place: replaces an existing file keeping
  // its attributes and security, or moves with write-through where there is none.
  virtual Status PutInPlace(const std::string& temporary, const std::string& destination) = 0;
  virtual Status Remove(const std::string& path) = 0;
};

}  // namespace files
