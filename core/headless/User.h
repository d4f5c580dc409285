// A scripted person at the keyboard: acts only on what is visible and enabled.
#pragma once

#include <string>

#include "core/toolkit/Application.h"

namespace headless {

class User {
 public:
  explicit User(tk::Application& app) : app_(app) {}

  // Each returns false, with the reason in Refusal(), when a person could not
  // do it (the screen is not shown, the control is hidden or disabled...).
  bool Click(tk::CommandButton& button);
  bool Type(tk::TextBox& box, const std::string& chars);  // appends at the end
  bool Clear(tk::TextBox& box);
  bool Select(tk::OptionButton& option);
  bool PickDrive(tk::DriveList& list, char letter);
  bool OpenFolder(tk::FolderList& list, const std::string& shownText);  // a row's text
  bool PressAlt(tk::Form& form, char letter);
  bool PressEnter(tk::Form& form);
  bool PressEsc(tk::Form& form);
  bool CloseBox(tk::Form& form);

  const std::string& Refusal() const { return refusal_; }

 private:
  bool Usable(tk::Control& control);
  bool Refuse(const std::string& why);
  tk::Application& app_;
  std::string refusal_;
};

}  // namespace headless
