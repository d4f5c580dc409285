// Test helpers that reach real files on their own, through the extended form of
// clean full paths, so that a fault in the code under test cannot hide itself.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"

namespace ondisk {

inline std::wstring Raw(const std::string& path) { return L"\\\\?\\" + win32::Widen(path); }

// Whether drive f: is the 1 MB disk tests/prepare-wine-prefix.sh mounts now, not merely a letter
// an earlier run's prefix still maps to the folder that disk was mounted on.
inline bool SmallDiskMounted() {
  ULARGE_INTEGER total = {};
  return GetDiskFreeSpaceExW(L"F:\\", nullptr, &total, nullptr) && total.QuadPart <= 4u * 1024 * 1024;
}

inline bool WriteRaw(const std::string& path, const std::string& bytes) {
  win32::UniqueHandle file(CreateFileW(Raw(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 24));
    DWORD put = 0;
    if (!WriteFile(file.Get(), bytes.data() + done, chunk, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

inline std::optional<std::string> ReadRaw(const std::string& path) {
  win32::UniqueHandle file(CreateFileW(Raw(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
  if (!file.IsValid()) return std::nullopt;
  std::string bytes;
  std::string buffer(1 << 20, '\0');
  DWORD got = 0;
  while (ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
    bytes.append(buffer.data(), got);
  return bytes;
}

inline DWORD Attributes(const std::string& path) { return GetFileAttributesW(Raw(path).c_str()); }
inline bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

inline std::uint64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Raw(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Creates the folder and any missing parents; the path is full, with "\" only.
inline bool MakeFolders(const std::string& path) {
  for (std::size_t pos = path.find('\\', 3); ; pos = path.find('\\', pos + 1)) {
    std::string part = pos == std::string::npos ? path : path.substr(0, pos);
    if (!CreateDirectoryW(Raw(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (pos == std::string::npos) return true;
  }
}

inline void RemoveTree(const std::string& path) {
  std::wstring raw = Raw(path);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((raw + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::string child = path + "\\" + win32::Narrow(name);
      SetFileAttributesW(Raw(child).c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileW(Raw(child).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(raw.c_str());
}

// Every file under a folder, as paths relative to it, for "nothing else was left" checks.
inline std::vector<std::string> FilesUnder(const std::string& folder, const std::string& prefix = "") {
  std::vector<std::string> out;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((Raw(folder) + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    std::string name = win32::Narrow(data.cFileName);
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (std::string& inner : FilesUnder(folder + "\\" + name, prefix + name + "\\")) out.push_back(inner);
    } else {
      out.push_back(prefix + name);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string Pattern(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    std::uint32_t v = random();
    bytes[i] = static_cast<char>(v);
    bytes[i + 1] = static_cast<char>(v >> 8);
    bytes[i + 2] = static_cast<char>(v >> 16);
    bytes[i + 3] = static_cast<char>(v >> 24);
  }
  return bytes;
}

// A new folder of its own under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name) {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring full(MAX_PATH + 1, L'\0');
    full.resize(GetFullPathNameW(std::wstring(temp, n).c_str(), MAX_PATH + 1, full.data(), nullptr));
    if (!full.empty() && full.back() == L'\\') full.pop_back();
    static int counter = 0;
    path_ = win32::Narrow(full) + "\\" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    RemoveTree(path_);
    MakeFolders(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() { RemoveTree(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace ondisk
