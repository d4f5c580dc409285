// A wizard on the headless backend, with a clock, a user and an in-memory machine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/headless/HeadlessBackend.h"
#include "core/headless/MemoryFiles.h"
#include "core/headless/User.h"
#include "install/Pack.h"
#include "wizard/Wizard.h"

namespace testing_support {

using tk::peek;

struct Harness {
  headless::HeadlessBackend backend;
  headless::MemoryFiles files;
  tk::Application app{backend, files};
  wiz::Wizard w{app, files};
  headless::User user{app};

  Harness() {
    backend.Attach(app);
    app.SetLogging(true);
    files.AddFile("C:\\Setup\\Licence_es.lic", "Licencia\r\n");
    files.AddFile("C:\\Setup\\Licence_en.lic", "Licence\r\n");
    files.AddFile(files.SelfPath(), "MZ the setup program");  // the running wizard's own image
  }

  // The pack beside the wizard, each file holding its caption, and a route
  // with the three folders it goes into.
  void AddPackAndRoute(const std::string& route = "C:\\Route") {
    for (const auto& row : install::kPackFiles)
      files.AddFile(files.AppFolder() + "\\" + row.source, row.caption);
    files.AddFolder(route + "\\Shapes");
    files.AddFolder(route + "\\Textures\\Night");
  }

  void Start() { wiz::StartRun(w); }
  void Advance(long long ms) { backend.Advance(ms); }

  // Names of the loaded screens, hidden ones marked, in the wizard's order.
  std::vector<std::string> Loaded() const {
    std::vector<std::string> out;
    for (tk::Form* f : app.Forms())
      if (f->IsLoaded()) out.push_back(f->Name() + (f->IsVisible() ? "" : " (hidden)"));
    return out;
  }

  // Performs an action a person takes, failing the test if they could not.
  template <class Fn>
  void Do(Fn&& action) {
    ASSERT_TRUE(action()) << user.Refusal();
  }
  void Click(tk::CommandButton& b) { ASSERT_TRUE(user.Click(b)) << user.Refusal(); }
  void Select(tk::OptionButton& o) { ASSERT_TRUE(user.Select(o)) << user.Refusal(); }
  void Type(tk::TextBox& t, const std::string& s) { ASSERT_TRUE(user.Type(t, s)) << user.Refusal(); }

  // Walks from the start to the licence screen in the language chosen.
  void ToLicence(bool english) {
    Start();
    Click(w.FrmInicio.Cmssiguiente);
    Advance(50);
    if (english) Select(w.Frmidioma.O2);
    Advance(50);
    Click(w.Frmidioma.cmdsiguiente);
  }
  void ToDestination(bool english) {
    ToLicence(english);
    Select(w.FrmLicencia.Op1);
    Advance(100);
    Click(w.FrmLicencia.cmdsiguiente);
  }
};

using Screens = std::vector<std::string>;

}  // namespace testing_support
