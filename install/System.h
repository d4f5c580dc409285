// What an install, an uninstall and a verify use of the machine: its three roles.
#pragma once

#include <array>
#include <concepts>

#include "core/files/Browsing.h"
#include "core/files/FileOperations.h"
#include "core/files/Machine.h"
#include "core/files/Sha256.h"
#include "install/Pack.h"

namespace install {

// The SHA-256 of each pack file, in the order of kPackFiles.
using PackDigests = std::array<files::Digest, kPackFiles.size()>;

struct System {
  System(files::Browsing& browsing, files::FileOperations& files, files::Machine& machine)
      : browsing(browsing), files(files), machine(machine) {}
  // One object that plays all three roles, as win32::Win32Files and the in-memory machine do.
  template <class All>
    requires std::derived_from<All, files::Browsing> && std::derived_from<All, files::FileOperations> &&
             std::derived_from<All, files::Machine>
  System(All& all) : System(all, all, all) {}

  files::Browsing& browsing;    // the pack beside the program, the drives, a folder's files
  files::FileOperations& files;  // every change to the route and the store
  files::Machine& machine;      // elevation, the store's known folder, the programs list, the clock
  // The pack's digests built into the program, which then installs that pack and no other; none in
  // a build for tests, which checks against the SHA256SUMS beside it alone.
  const PackDigests* digests = nullptr;
};

}  // namespace install
