// The one place that spells out the store's rights, as the security descriptor its folders and
// files are made with.
#pragma once

#include <windows.h>

#include "core/files/FileOperations.h"

namespace win32 {

// A security descriptor to make a folder or a file with: none (what the parent gives) for
// Inherited, else the rights given explicitly. Freed with the object.
class Rights {
 public:
  Rights() = default;
  Rights(const Rights&) = delete;
  Rights& operator=(const Rights&) = delete;
  ~Rights();
  files::Status Make(files::FolderRights rights, bool folder);
  // For CreateDirectoryW and CreateFileW: nullptr when inherited.
  SECURITY_ATTRIBUTES* Attributes() { return sd_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR sd_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {sizeof attributes_, nullptr, FALSE};
};

}  // namespace win32
