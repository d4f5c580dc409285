// A new file that no one else sees yet, written whole or taken away: the piece
// the copy, the result file and Setup.exe's own copy share.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/files/FileServices.h"
#include "core/win32/Handles.h"

namespace win32 {

// How many numbered names beside a file are tried before giving up.
inline constexpr int kMaxTemporaryTries = 100;

// "<path>.<process id>-<attempt>.tmp": a name beside `path` that no other run takes.
std::string TemporaryBeside(const std::string& path, int attempt);

// Writes all of `bytes`, or says why not.
files::Status WriteAll(HANDLE file, std::string_view bytes);

// The file while it is being written: created hidden with CREATE_NEW, and
// removed through its own handle unless Keep() is called, so what goes is
// surely the file this run made.
class NewFile {
 public:
  explicit NewFile(std::wstring apiPath) : path_(std::move(apiPath)) {}
  NewFile(NewFile&&) = default;
  NewFile& operator=(NewFile&&) = delete;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  // With `security` (nullptr: what the folder gives).
  bool Create(DWORD flags = 0, SECURITY_ATTRIBUTES* security = nullptr);
  HANDLE Get() const { return handle_.Get(); }
  const std::wstring& Path() const { return path_; }
  // Closes it and leaves it where it is.
  void Keep();

 private:
  std::wstring path_;
  UniqueHandle handle_;
  bool kept_ = false;
};

}  // namespace win32
