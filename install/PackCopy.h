// The install step: copies the pack's four files into the route path, all or nothing.
#pragma once

#include <array>
#include <string>

#include "core/flow/Language.h"

namespace wiz {

class FrmInstalador;

struct PackFile {
  const char* source;       // relative to the application folder
  const char* destination;  // appended to the route path
  const char* caption;      // shown in lblorigen once copied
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

// The name a destination file is copied under before it is put in place:
// "~Sorvane6y.s.setup-tmp" beside "Sorvane6y.s", in the same folder.
std::string TemporaryPath(const std::string& destination);

// Checks, then copies the four files to temporary names (showing each in the
// screen's progress labels once copied), then puts all four in place. Returns
// true when all four are in place; otherwise it has told the user why, in the
// screen's language, and left no temporary file behind. An empty route path
// does nothing at all.
bool InstallPack(FrmInstalador& screen, flow::Language language);

}  // namespace wiz
