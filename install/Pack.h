// The pack: its four files, where each comes from and goes, and the folders they need.
#pragma once

#include <array>
#include <string>

namespace install {

struct PackFile {
  const char* source;       // relative to the application folder
  const char* destination;  // appended to the route path
  const char* caption;      // shown in the destination screen once copied
};

inline constexpr std::array<PackFile, 4> kPackFiles{{
    {"Archivos\\Shapes\\Sorvane6y.s", "\\Shapes\\Sorvane6y.s", "Sorvane6y.s"},
    {"Archivos\\Shapes\\Sorvane6y.sd", "\\Shapes\\Sorvane6y.sd", "Sorvane6y.sd"},
    {"Archivos\\Textures\\Sorvane6y.ace", "\\Textures\\Sorvane6y.ace", "Sorvane6y.ace"},
    {"Archivos\\Textures\\Night\\Sorvane6y.ace", "\\Textures\\Night\\Sorvane6y.ace",
     "Sorvane6y.ace"},
}};

// The folders under the route path that must exist before anything is copied.
inline constexpr std::array<const char*, 3> kRouteFolders{"\\Shapes", "\\Textures",
                                                          "\\Textures\\Night"};

// A place under the route: the route and the relative part, concatenated as typed. A "\\?\" route
// reaches the system unnormalised, so its trailing separators go first: no empty name reaches it.
inline std::string InRoute(const std::string& route, const char* relative) {
  std::size_t end = route.size();
  if (route.rfind("\\\\?\\", 0) == 0)
    while (end > 4 && route[end - 1] == '\\') --end;
  return route.substr(0, end) + relative;
}

// The folder that holds `path`: all before its last separator.
inline std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// The name a destination file is copied under before it is put in place:
// "~Sorvane6y.s.setup-tmp" beside "Sorvane6y.s", in the same folder.
inline std::string TemporaryPath(const std::string& destination) {
  std::size_t cut = destination.find_last_of('\\');
  std::size_t name = cut == std::string::npos ? 0 : cut + 1;
  return destination.substr(0, name) + "~" + destination.substr(name) + ".setup-tmp";
}

}  // namespace install
