// A wizard on the headless backend over the real file system, with the pack laid out on disk,
// shared by the Win32 install tests and the pack copy benchmark.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Disk.h"
#include "core/headless/HeadlessBackend.h"
#include "core/headless/User.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/files/Win32Files.h"
#include "install/Pack.h"
#include "wizard/Wizard.h"

namespace packrun {

using namespace ondisk;

// The real file services, with the application folder where the test laid out the
// pack, and a moment before each copy where another program may act on the disk.
class PackFolderFiles : public win32::Win32Files {
 public:
  explicit PackFolderFiles(std::string appFolder) : app_(std::move(appFolder)) {}
  std::string AppFolder() override { return app_; }
  files::Result<std::unique_ptr<files::Copy>> StartCopy(
      const std::string& source, const std::string& temporary,
      files::FolderRights rights = files::FolderRights::Inherited,
      files::Opening opening = files::Opening::Followed) override {
    const int nth = copies++;
    if (beforeCopy) beforeCopy(nth, source);
    return Win32Files::StartCopy(source, temporary, rights, opening);
  }
  // Called on the worker that starts a copy (of a pack file, or of a file kept in the store):
  // the nth of the run, from 0, and its source. It runs while other workers copy.
  std::function<void(int nth, const std::string& source)> beforeCopy;
  std::atomic<int> copies{0};

 private:
  std::string app_;
};

// The setup folder as it ships: the licences and the pack's four files.
struct PackFolder {
  std::string app;
  std::vector<std::string> data;  // each row's bytes

  // Writes the pack with each row's size; false when the disk refused.
  bool Lay(const std::string& folder, const std::vector<std::size_t>& sizes) {
    app = folder;
    data.clear();
    if (!MakeFolders(app + "\\Archivos\\Shapes") || !MakeFolders(app + "\\Archivos\\Textures\\Night"))
      return false;
    if (!WriteRaw(app + "\\Licence_es.lic", "Licencia\r\n") || !WriteRaw(app + "\\Licence_en.lic", "Licence\r\n"))
      return false;
    for (std::size_t row = 0; row < install::kPackFiles.size(); ++row) {
      data.push_back(Pattern(sizes[row], 1000 + static_cast<unsigned>(row)));
      if (!WriteRaw(app + "\\" + install::kPackFiles[row].source, data.back())) return false;
    }
    return true;
  }
};

inline bool MakeRoute(const std::string& route, bool night = true) {
  return MakeFolders(route + "\\Shapes") && MakeFolders(route + (night ? "\\Textures\\Night" : "\\Textures"));
}

// The whole wizard as a person drives it, on the headless backend over real files.
struct RealWizard {
  explicit RealWizard(const std::string& appFolder) : files(appFolder) {
    backend.Attach(app);
    app.SetLogging(true);
  }

  // Walks to the destination screen and types the route; false, with the
  // refusal in `why`, when a person could not take a step.
  bool ToDestination(const std::string& route, bool english, std::string& why) {
    auto step = [&](bool done) {
      if (!done) why = user.Refusal();
      return done;
    };
    wiz::StartRun(w);
    if (!step(user.Click(w.FrmInicio.Cmssiguiente))) return false;
    backend.Advance(50);
    if (english && !step(user.Select(w.Frmidioma.O2))) return false;
    backend.Advance(50);
    if (!step(user.Click(w.Frmidioma.cmdsiguiente))) return false;
    if (!step(user.Select(w.FrmLicencia.Op1))) return false;
    backend.Advance(100);
    if (!step(user.Click(w.FrmLicencia.cmdsiguiente))) return false;
    if (!step(user.Type(w.FrmInstalador.Txtruta, route))) return false;
    backend.Advance(100);
    return true;
  }
  bool PressInstall(std::string& why) {
    bool done = user.Click(w.FrmInstalador.CmdInstalar);
    if (!done) why = user.Refusal();
    return done;
  }
  bool Finished() const { return w.FrmFin.IsVisible() && !w.FrmInstalador.IsLoaded(); }

  headless::HeadlessBackend backend;
  PackFolderFiles files;
  tk::Application app{backend, files};
  wiz::Wizard w{app, files};
  headless::User user{app};
};

}  // namespace packrun
