// The language screen: Spanish or English, kept as the language code in Label1.
#pragma once

#include <array>
#include <cstdint>

#include "core/toolkit/Application.h"

namespace wiz {

struct Owner;

class Frmidioma : public tk::Form {
 public:
  explicit Frmidioma(Owner& wizard);

  tk::CommandButton Cmdatras{*this, "Cmdatras"};
  tk::CommandButton cmdsiguiente{*this, "cmdsiguiente"};
  tk::Frame Frame1{*this, "Frame1"};  // the language frame around the options and flags
  // The flags beside the options: (0) Spanish, (1) English.
  std::array<tk::PictureBox, 2> Picture1{tk::PictureBox{*this, "Picture1(0)"},
                                         tk::PictureBox{*this, "Picture1(1)"}};
  tk::Timer Timer1{*this, "Timer1"};  // polls the options: relabels Back and Next, sets the code
  tk::OptionButton O2{*this, "O2"};  // English
  tk::OptionButton O1{*this, "O1"};  // Spanish
  tk::Label Label1{*this, "Label1"};  // the language code, never shown

 private:
  void Design() override;
  void OnLoad() override;
  void Timer1_Tick();
  void cmdsiguiente_Click();
  void Cmdatras_Click();

  Owner& wizard;
  std::int16_t idioma = 0;
};

}  // namespace wiz
