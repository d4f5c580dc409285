// The licence screen: shows the licence of the chosen language; Next only while agreed.
#pragma once

#include <cstddef>
#include <string>

#include "core/files/FileServices.h"
#include "core/toolkit/Application.h"

namespace wiz {

struct Owner;

class FrmLicencia : public tk::Form {
 public:
  explicit FrmLicencia(Owner& wizard);

  // The most a licence file may hold. A licence runs to tens of KB; the screen is measured loading
  // 20 MB (bench/licence), and the text box takes some ninety times a file's size under Wine, so
  // one of 64 MB took 6 GB: 32 MiB keeps every licence and stops there.
  static constexpr std::size_t kLicenceLimit = std::size_t{32} << 20;

  tk::Timer Timer1{*this, "Timer1"};  // polls Op1: Next only while the licence is agreed
  tk::CommandButton Cmdatras{*this, "Cmdatras"};
  tk::CommandButton cmdsiguiente{*this, "cmdsiguiente"};
  tk::OptionButton Op2{*this, "Op2"};  // "do not agree", chosen at each load
  tk::OptionButton Op1{*this, "Op1"};  // "agree"
  tk::TextBox txtlicencia{*this, "txtlicencia"};

 private:
  void Design() override;
  void OnLoad() override;
  void OnClose() override;
  void Timer1_Tick();
  void Cmdatras_Click();
  void cmdsiguiente_Click();
  void LoadLicence(const std::string& fileName, bool spanish);
  static std::string UnreadableMessage(const std::string& path, const files::Error& error,
                                       bool spanish);

  Owner& wizard;
  // No one can accept a licence they cannot read: Next then stays disabled.
  bool licenceUnreadable = false;
};

}  // namespace wiz
