// The scripted user's actions, each posted to the dispatcher as a native event would be.
#include "core/headless/User.h"

#include "core/files/Ascii.h"

namespace headless {

using tk::Event;

// Always returns false, so a caller can store the reason and fail in one return statement.
bool User::Refuse(const std::string& why) {
  refusal_ = why;
  return false;
}

// Checks run from the form inwards, so the first obstacle found is the one reported. A control
// inside a hidden container is refused under its own name, not the container's.
bool User::Usable(tk::Control& c) {
  const tk::Form& form = c.Owner();
  if (!form.IsLoaded() || !form.IsVisible()) return Refuse(form.Name() + " is not shown");
  const tk::ControlState& s = c.Peek();
  if (!s.visible) return Refuse(c.FullName() + " is hidden");
  if (!s.enabled) return Refuse(c.FullName() + " is disabled");
  if (s.container && !s.container->Peek().visible) return Refuse(c.FullName() + " is hidden");
  // Drops the reason left by an earlier refusal, so it is not read as belonging to this action.
  refusal_.clear();
  return true;
}

bool User::Click(tk::CommandButton& button) {
  if (!Usable(button)) return false;
  app_.Post({Event::Type::Click, &button});
  return true;
}

bool User::Type(tk::TextBox& box, const std::string& chars) {
  if (!Usable(box)) return false;
  if (box.Peek().locked) return Refuse(box.FullName() + " is locked");
  // The event carries the whole resulting text, not just the new characters: typing "c" into a box
  // holding "ab" posts "abc".
  app_.Post({Event::Type::TextInput, &box, nullptr, box.Peek().text + chars});
  return true;
}

bool User::Clear(tk::TextBox& box) {
  if (!Usable(box)) return false;
  if (box.Peek().locked) return Refuse(box.FullName() + " is locked");
  app_.Post({Event::Type::TextInput, &box, nullptr, ""});
  return true;
}

bool User::Select(tk::OptionButton& option) {
  if (!Usable(option)) return false;
  app_.Post({Event::Type::Select, &option});
  return true;
}

bool User::PickDrive(tk::DriveList& list, char letter) {
  if (!Usable(list)) return false;
  for (const tk::ListEntry& e : list.Peek().entries) {
    if (files::ascii::SameLetterNoCase(e.value[0], letter)) {
      // Posts the entry's own value rather than the letter given, whose case may differ.
      app_.Post({Event::Type::PickDrive, &list, nullptr, e.value});
      return true;
    }
  }
  return Refuse(std::string("no drive ") + letter + ": in " + list.FullName());
}

// Matches on the text shown but posts the row's value; if two rows show the same text, the first
// one wins.
bool User::OpenFolder(tk::FolderList& list, const std::string& shownText) {
  if (!Usable(list)) return false;
  for (const tk::ListEntry& e : list.Peek().entries) {
    if (tk::EqualsNoCase(e.text, shownText)) {
      app_.Post({Event::Type::OpenFolder, &list, nullptr, e.value});
      return true;
    }
  }
  return Refuse("no folder " + shownText + " in " + list.FullName());
}

// The access key is the character after the first '&': in "E&xit", amp is 1 and caption[2] is 'x'.
bool User::PressAlt(tk::Form& form, char letter) {
  if (!form.IsLoaded() || !form.IsVisible()) return Refuse(form.Name() + " is not shown");
  for (tk::Control* c : form.Controls()) {
    if (c->GetKind() != tk::Kind::CommandButton) continue;
    const std::string& caption = c->Peek().caption;
    std::size_t amp = caption.find('&');
    // Skips captions with no '&' or with it last; in "Save&", amp + 1 is 5, equal to the size.
    if (amp == std::string::npos || amp + 1 >= caption.size()) continue;
    if (!files::ascii::SameLetterNoCase(caption[amp + 1], letter)) continue;
    // The kind test above is what makes this cast valid. The first match decides: if Click refuses
    // it, later buttons are not tried.
    return Click(*static_cast<tk::CommandButton*>(c));
  }
  return Refuse(std::string("no access key ") + letter + " on " + form.Name());
}

bool User::PressEnter(tk::Form& form) {
  // Click checks that the button and its form are usable, so neither is tested here.
  if (tk::CommandButton* button = form.DefaultButton()) return Click(*button);
  return Refuse(form.Name() + " has no default button");
}

bool User::PressEsc(tk::Form& form) {
  if (tk::CommandButton* button = form.CancelButton()) return Click(*button);
  return Refuse(form.Name() + " has no cancel button");
}

bool User::CloseBox(tk::Form& form) {
  if (!form.IsLoaded() || !form.IsVisible()) return Refuse(form.Name() + " is not shown");
  // Closing targets the form itself, so the control slot is null.
  app_.Post({Event::Type::Close, nullptr, &form});
  return true;
}

}  // namespace headless
