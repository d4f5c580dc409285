// The finish screen: says the installation has ended and ends the run.
#pragma once

#include "core/toolkit/Application.h"

namespace wiz {

struct Owner;

class FrmFin : public tk::Form {
 public:
  explicit FrmFin(Owner& wizard);

  tk::PictureBox Picture2{*this, "Picture2"};  // the house picture beside the title
  tk::CommandButton Cmdfinalizar{*this, "Cmdfinalizar"};
  tk::Label Label2{*this, "Label2"};  // the title, in red on white
  tk::Label Label1{*this, "Label1"};  // the closing sentence, in the chosen language

 private:
  void Design() override;
  void OnLoad() override;
  void OnClose() override;
  void Cmdfinalizar_Click();

  Owner& wizard;
};

}  // namespace wiz
