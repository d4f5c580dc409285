// What makes a path a route at all: its shape and its drive.
#include "install/Route.h"

#include <algorithm>
#include <vector>

#include "core/files/Ascii.h"

namespace install {

namespace {

using files::ascii::IsLetter;

// "server\share" at `pos`: two parts, neither empty, the first ended by "\".
bool ServerAndShare(const std::string& s, std::size_t pos) {
  std::size_t cut = s.find('\\', pos);
  if (cut == std::string::npos || cut == pos) return false;
  std::size_t share = cut + 1;
  return share < s.size() && s[share] != '\\';
}

// The drive whose readiness decides a drive-letter route, as "X:\"; empty for a share.
std::string DriveOf(const std::string& route) {
  std::size_t at = route.starts_with("\\\\?\\") ? 4 : 0;
  if (route.size() > at + 1 && IsLetter(route[at]) && route[at + 1] == ':')
    return std::string(1, route[at]) + ":\\";
  return {};
}

}  // namespace

bool IsFullPath(const std::string& s) {
  if (s.size() >= 3 && IsLetter(s[0]) && s[1] == ':' && (s[2] == '\\' || s[2] == '/')) return true;
  if (s.starts_with("\\\\?\\UNC\\")) return ServerAndShare(s, 8);
  if (s.starts_with("\\\\?\\"))
    return s.size() >= 7 && IsLetter(s[4]) && s[5] == ':' && s[6] == '\\';
  if (s.starts_with("\\\\.\\")) return false;
  if (s.starts_with("\\\\")) return ServerAndShare(s, 2);
  return false;
}

Checked<> RouteReachable(System fs, const std::string& route) {
  if (std::string drive = DriveOf(route); !drive.empty() && !fs.browsing.IsDriveReady(drive)) {
    Problem p = Simple(Code::DriveNotReady, route);
    // A letter no drive has wants another route, not a disk.
    const char letter = files::ascii::Upper(drive[0]);
    const std::vector<files::DriveInfo> drives = fs.browsing.Drives();
    p.driveNotReady.noSuchDrive = std::none_of(drives.begin(), drives.end(),
                                               [letter](const files::DriveInfo& d) { return d.letter == letter; });
    return p;
  }
  if (fs.files.Inspect(route).kind == files::PathKind::File) return Simple(Code::NotAFolder, route);
  return {};
}

}  // namespace install
