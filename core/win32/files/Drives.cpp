// The machine's drives, whether one is ready, and the kind of the drive a path is on.
#include <windows.h>

#include "core/files/Ascii.h"
#include "core/win32/Strings.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

namespace {

files::DriveKind KindOf(UINT type) {
  switch (type) {
    case DRIVE_REMOVABLE: return files::DriveKind::Removable;
    case DRIVE_FIXED: return files::DriveKind::Fixed;
    case DRIVE_REMOTE: return files::DriveKind::Network;
    case DRIVE_CDROM: return files::DriveKind::CdRom;
    case DRIVE_RAMDISK: return files::DriveKind::Ram;
    default: return files::DriveKind::Unknown;
  }
}

// A floppy-like drive would spin up, or wait for a medium, just to be named.
bool MayAskLabel(files::DriveKind kind) {
  return kind == files::DriveKind::Fixed || kind == files::DriveKind::Ram ||
         kind == files::DriveKind::Network || kind == files::DriveKind::CdRom;
}

std::string Label(const wchar_t* root) {
  wchar_t label[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
    return {};
  return Narrow(label);
}

// The root a drive's text names, as the folder browser's list and the engine spell a drive: "c",
// "c:" or "c:\" (the letter's root), or a share \\server\share with its one separator or without;
// empty for anything else.
std::wstring RootOf(const std::string& text) {
  if (!text.empty() && files::ascii::IsLetter(text[0])) {
    if (text.size() == 1 || (text[1] == ':' && (text.size() == 2 || text.substr(2) == "\\")))
      return {static_cast<wchar_t>(text[0]), L':', L'\\'};
    return {};
  }
  if (!text.starts_with("\\\\")) return {};
  std::string share = text.substr(2);
  if (share.ends_with('\\')) share.pop_back();
  const std::size_t at = share.find('\\');
  if (at == 0 || at == std::string::npos || at + 1 == share.size() || share.find('\\', at + 1) != std::string::npos)
    return {};
  return L"\\\\" + Widen(share) + L"\\";
}

}  // namespace

std::vector<files::DriveInfo> Win32Browsing::Drives() {
  paths::QuietErrors quiet;
  std::vector<files::DriveInfo> out;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
    files::DriveInfo drive;
    drive.letter = static_cast<char>('A' + i);
    drive.kind = KindOf(GetDriveTypeW(root));
    if (MayAskLabel(drive.kind)) drive.label = Label(root);
    out.push_back(std::move(drive));
  }
  return out;
}

// A drive is ready when its volume answers: a medium is in it, a share is reached. Its free space
// is asked too, since Wine makes up the information of an optical drive with no medium. The
// system's answer of the moment each time, and never a dialog for a drive with no medium.
bool Win32Browsing::IsDriveReady(const std::string& driveText) {
  const std::wstring root = RootOf(driveText);
  if (root.empty()) return false;
  paths::QuietErrors quiet;
  if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return false;
  ULARGE_INTEGER free;
  return GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) &&
         GetDiskFreeSpaceExW(root.c_str(), &free, nullptr, nullptr);
}

files::DriveKind Win32FileOperations::KindOfDrive(const std::string& path) {
  std::wstring api = paths::ApiPath(path);
  // "\\?\X:\..." or "X:\...": the drive's root; anything else is a share.
  std::size_t at = api.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
  if (api.rfind(L"\\\\?\\UNC\\", 0) == 0 || api.size() < at + 2 || api[at + 1] != L':')
    return files::DriveKind::Network;
  const std::wstring root = api.substr(at, 2) + L"\\";
  return KindOf(GetDriveTypeW(root.c_str()));
}

}  // namespace win32
