// The destination screen: the route path, the browse button, and Install.
#pragma once

#include "core/flow/Language.h"
#include "core/toolkit/Application.h"

namespace wiz {

struct Owner;

class FrmInstalador : public tk::Form {
 public:
  explicit FrmInstalador(Owner& wizard);

  tk::FileList File1{*this, "File1"};  // never shown: the files of the folder Dir1 is open at
  tk::FolderList Dir1{*this, "Dir1"};  // never shown: follows the route path typed in Txtruta
  tk::Timer Timer1{*this, "Timer1"};  // polls Txtruta: Install while it holds a path
  tk::CommandButton CmdInstalar{*this, "CmdInstalar"};
  tk::Frame Frame1{*this, "Frame1"};  // the progress frame around the four labels
  tk::Label lbldest{*this, "lbldest"};  // where the file being copied goes
  tk::Label Label3{*this, "Label3"};  // the caption above lbldest
  tk::Label lblorigen{*this, "lblorigen"};  // the pack file being copied
  tk::Label Label2{*this, "Label2"};  // the caption above lblorigen
  tk::CommandButton CmdBuscar{*this, "CmdBuscar"};  // "...": opens the folder browser
  tk::TextBox Txtruta{*this, "Txtruta"};
  tk::Label Label1{*this, "Label1"};  // the instruction

 private:
  void Design() override;
  void OnLoad() override;
  void OnClose() override;
  void Timer1_Tick();
  void Dir1_Change();
  void CmdBuscar_Click();
  void CmdInstalar_Click();

  Owner& wizard;
  flow::Language language = flow::Language::Neither;  // read once at load, for messages
};

}  // namespace wiz
