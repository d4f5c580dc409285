// The folder browser: pick the route path from a drive list and a folder list.
#pragma once

#include <string>

#include "core/toolkit/Application.h"

namespace wiz {

struct Owner;

class Frmbuscar : public tk::Form {
 public:
  explicit Frmbuscar(Owner& wizard);

  tk::Timer Timer1{*this, "Timer1"};  // polls lblruta: OK only while it shows a path
  tk::CommandButton Cmdcancelar{*this, "Cmdcancelar"};
  tk::CommandButton CmdAceptar{*this, "CmdAceptar"};
  tk::FolderList Dir1{*this, "Dir1"};  // the folders on the chosen drive
  tk::DriveList Drive1{*this, "Drive1"};  // the machine's drives
  tk::Label lblruta{*this, "lblruta"};  // the folder chosen, which OK gives the destination screen
  tk::Label Label1{*this, "Label1"};  // the caption before lblruta

 private:
  void Design() override;
  void OnLoad() override;
  void OnClose() override;
  void Timer1_Tick();
  void Drive1_Change();
  void Dir1_Change();
  void CmdAceptar_Click();
  void Cmdcancelar_Click();
  bool IsDriveReady(const std::string& drive);

  Owner& wizard;
};

}  // namespace wiz
