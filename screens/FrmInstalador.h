// The destination screen: the route path, the browse button, and Install.
#pragma once

#include "core/flow/Language.h"
#include "core/toolkit/Application.h"

namespace wiz {

struct Wizard;

class FrmInstalador : public tk::Form {
 public:
  explicit FrmInstalador(Wizard& wizard);

  tk::FileList File1{*this, "File1"};
  tk::FolderList Dir1{*this, "Dir1"};
  tk::Timer Timer1{*this, "Timer1"};
  tk::CommandButton CmdInstalar{*this, "CmdInstalar"};
  tk::Frame Frame1{*this, "Frame1"};
  tk::Label lbldest{*this, "lbldest"};
  tk::Label Label3{*this, "Label3"};
  tk::Label lblorigen{*this, "lblorigen"};
  tk::Label Label2{*this, "Label2"};
  tk::CommandButton CmdBuscar{*this, "CmdBuscar"};
  tk::TextBox Txtruta{*this, "Txtruta"};
  tk::Label Label1{*this, "Label1"};

 private:
  void Design() override;
  void OnLoad() override;
  void OnClose() override;
  void Timer1_Tick();
  void Dir1_Change();
  void CmdBuscar_Click();
  void CmdInstalar_Click();

  Wizard& wizard;
  flow::Language language = flow::Language::Neither;  // read once at load, for messages
};

}  // namespace wiz
