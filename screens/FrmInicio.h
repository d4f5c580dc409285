// The welcome screen: names the pack and starts or cancels the run.
#pragma once

#include "core/toolkit/Application.h"

namespace wiz {

struct Owner;

class FrmInicio : public tk::Form {
 public:
  explicit FrmInicio(Owner& wizard);

  tk::PictureBox Picture2{*this, "Picture2"};  // the house picture beside the title
  tk::CommandButton Cmdcancelar{*this, "Cmdcancelar"};
  tk::CommandButton Cmssiguiente{*this, "Cmssiguiente"};  // Next: on to the language screen
  tk::Label Label3{*this, "Label3"};  // the pack's name, under the rule
  tk::Line Line1{*this, "Line1"};  // the rule above the pack's name
  tk::Label Label2{*this, "Label2"};  // the title, in red on white
  tk::Label Label1{*this, "Label1"};  // the welcome text

  // The three sentences with their LF CR CR LF separators, exactly.
  static const char* const kWelcomeText;

 private:
  void Design() override;
  void OnLoad() override;
  void Cmssiguiente_Click();
  void Cmdcancelar_Click();

  Owner& wizard;
};

}  // namespace wiz
