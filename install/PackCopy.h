// The install step: copies the pack's four files into the route path.
#pragma once

#include <array>
#include <string>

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

// Copies the four files, showing each in the screen's progress labels once
// copied. Returns true when all four are in place; otherwise it has told the
// user why, and the route is as it was.
bool InstallPack(FrmInstalador& screen);

}  // namespace wiz
