// New files written whole or taken away, and the names they are made under.
#include "core/win32/files/NewFile.h"

#include <algorithm>

#include "core/win32/SystemError.h"

namespace win32 {

std::string TemporaryBeside(const std::string& path, int attempt) {
  return path + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
}

files::Status WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!WriteFile(file, bytes.data(), chunk, &put, nullptr)) return LastError("WriteFile");
    bytes.remove_prefix(put);
  }
  return std::nullopt;
}

NewFile::~NewFile() {
  if (kept_ || !handle_.IsValid()) return;
  FILE_DISPOSITION_INFO dispose = {TRUE};
  bool marked = SetFileInformationByHandle(handle_.Get(), FileDispositionInfo, &dispose, sizeof dispose);
  handle_.Reset();
  if (!marked) DeleteFileW(path_.c_str());
}

bool NewFile::Create(DWORD flags, SECURITY_ATTRIBUTES* security) {
  handle_.Reset(CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, security, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | flags, nullptr));
  return handle_.IsValid();
}

void NewFile::Keep() {
  kept_ = true;
  handle_.Reset();
}

}  // namespace win32
