// Control properties: every run-time accessor loads its screen first.
#include "core/toolkit/Control.h"

#include <algorithm>

#include "core/files/Ascii.h"
#include "core/files/Browsing.h"
#include "core/toolkit/Application.h"
#include "core/toolkit/Form.h"

namespace tk {

Control::Control(Form& form, std::string name, Kind kind)
    : form_(form), name_(std::move(name)), kind_(kind) {
  form.Register(this);
}

std::string Control::FullName() const { return form_.Name() + "." + name_; }

void Control::Design(ControlState design) { state_ = std::move(design); }

void Control::Touch() { form_.EnsureLoaded(); }

void Control::Notify(Prop prop) {
  if (form_.IsLoaded() && !form_.Designing()) form_.App().GetBackend().ControlChanged(*this, prop);
}

namespace {

template <class T>
void SetAndNotify(Control& c, T ControlState::*field, const T& value, Prop prop) {
  auto& s = c.MutableState();
  if (s.*field == value) return;
  s.*field = value;
  c.Notify(prop);
}

}  // namespace

// ---- label, text box, buttons, frame ----

std::string Label::Caption() {
  Touch();
  return state_.caption;
}

void Label::SetCaption(const std::string& caption) {
  Touch();
  SetAndNotify(*this, &ControlState::caption, caption, Prop::Caption);
}

void Label::Refresh() {
  Touch();
  Owner().App().GetBackend().Repaint(*this);
}

std::string TextBox::Text() {
  Touch();
  return state_.text;
}

void TextBox::SetText(const std::string& text) {
  Touch();
  SetAndNotify(*this, &ControlState::text, text, Prop::Text);
}

void CommandButton::SetCaption(const std::string& caption) {
  Touch();
  SetAndNotify(*this, &ControlState::caption, caption, Prop::Caption);
}

void CommandButton::SetEnabled(bool enabled) {
  Touch();
  SetAndNotify(*this, &ControlState::enabled, enabled, Prop::Enabled);
}

void OptionButton::SetCaption(const std::string& caption) {
  Touch();
  SetAndNotify(*this, &ControlState::caption, caption, Prop::Caption);
}

bool OptionButton::Value() {
  Touch();
  return state_.value;
}

void OptionButton::SetValue(bool selected) {
  Touch();
  if (selected) {
    for (Control* other : Owner().Controls()) {
      if (other != this && other->GetKind() == Kind::OptionButton &&
          other->Peek().container == state_.container)
        SetAndNotify(*other, &ControlState::value, false, Prop::Value);
    }
  }
  SetAndNotify(*this, &ControlState::value, selected, Prop::Value);
}

void Frame::SetCaption(const std::string& caption) {
  Touch();
  SetAndNotify(*this, &ControlState::caption, caption, Prop::Caption);
}

int ProgressBar::Position() {
  Touch();
  return state_.position;
}

void ProgressBar::SetPosition(int position) {
  Touch();
  SetAndNotify(*this, &ControlState::position, std::clamp(position, 0, state_.max), Prop::Progress);
}

void ProgressBar::SetMax(int max) {
  Touch();
  max = std::max(max, 1);
  if (max == state_.max) return;
  state_.max = max;
  state_.position = std::min(state_.position, max);
  Notify(Prop::Progress);
}

bool Timer::Running() const {
  return Owner().IsLoaded() && state_.enabled && state_.interval > 0;
}

// ---- drive list ----

namespace {

std::string DriveText(char letter) {
  return {files::ascii::Lower(letter), ':'};
}

bool StartsWithDriveLetter(const std::string& text) {
  return !text.empty() && files::ascii::IsLetter(text[0]) &&
         (text.size() == 1 || text[1] == ':');
}

}  // namespace

void DriveList::Populate() {
  auto& files = Owner().App().Browsing();
  state_.entries.clear();
  for (const files::DriveInfo& d : files.Drives()) {
    ListEntry e;
    e.value = DriveText(d.letter);
    e.text = d.label.empty() ? e.value : e.value + " [" + d.label + "]";
    e.icon = static_cast<int>(d.kind);
    state_.entries.push_back(std::move(e));
  }
  std::string current = files.CurrentFolder();
  state_.drive = StartsWithDriveLetter(current) ? DriveText(current[0]) : "c:";
}

std::string DriveList::Drive() {
  Touch();
  return state_.drive;
}

void DriveList::SetDrive(const std::string& text) {
  Touch();
  if (!StartsWithDriveLetter(text)) return;
  std::string drive = DriveText(text[0]);
  if (drive == state_.drive) return;
  state_.drive = drive;
  Notify(Prop::Drive);
  Owner().App().Run(FullName() + ".Change", onChange);
}

// ---- folder list ----

namespace {

bool IsNetworkPath(const std::string& text) {
  return text.size() >= 2 && (text[0] == '\\' || text[0] == '/') &&
         (text[1] == '\\' || text[1] == '/');
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

}  // namespace

void FolderList::Populate() {
  auto& files = Owner().App().Browsing();
  std::string current = files.CurrentFolder();
  state_.path = files.ResolveFolder(current).value_or(current);
  Relist();
}

std::string FolderList::Path() {
  Touch();
  return state_.path;
}

void FolderList::SetPath(const std::string& text) {
  Touch();
  if (lastPathText_ == text) return;  // a poll that repeats itself costs nothing
  lastPathText_ = text;
  if (IsNetworkPath(text)) return;  // a slow share must not freeze a poll tick
  Go(text);
}

void FolderList::Open(const std::string& folder) {
  Touch();
  lastPathText_.reset();
  Go(folder);
}

void FolderList::Go(const std::string& text) {
  auto resolved = Owner().App().Browsing().ResolveFolder(text);
  if (!resolved || EqualsNoCase(*resolved, state_.path)) return;
  state_.path = *resolved;
  Relist();
  Notify(Prop::Path);
  Owner().App().Run(FullName() + ".Change", onChange);
}

void FolderList::Relist() {
  state_.entries.clear();
  const std::string& path = state_.path;
  // The chain of open folders from the root: "C:\", then each component.
  std::size_t rootEnd = path.find('\\');
  if (rootEnd == std::string::npos) rootEnd = path.size();
  std::string prefix = path.substr(0, rootEnd) + "\\";
  int depth = 0;
  state_.entries.push_back({prefix, prefix, depth++, true, 0});
  std::size_t pos = rootEnd + 1;
  while (pos < path.size()) {
    std::size_t next = path.find('\\', pos);
    if (next == std::string::npos) next = path.size();
    std::string name = path.substr(pos, next - pos);
    if (!name.empty()) {
      std::string full = path.substr(0, next);
      state_.entries.push_back({name, full, depth++, true, 0});
    }
    pos = next + 1;
  }
  // What cannot be listed (gone, denied) simply shows no subfolders.
  auto sub = Owner().App().Browsing().ListFolders(path);
  if (sub.ok()) {
    for (const std::string& name : *sub.value)
      state_.entries.push_back({name, JoinPath(path, name), depth, false, 0});
  }
  Notify(Prop::Entries);
}

// ---- file list ----

void FileList::SetPath(const std::string& text) {
  Touch();
  auto& files = Owner().App().Browsing();
  auto resolved = files.ResolveFolder(text);
  if (!resolved || EqualsNoCase(*resolved, state_.path)) return;
  state_.path = *resolved;
  state_.entries.clear();
  auto listed = files.ListFiles(state_.path, state_.pattern.empty() ? "*.*" : state_.pattern);
  if (listed.ok()) {
    for (const std::string& name : *listed.value)
      state_.entries.push_back({name, JoinPath(state_.path, name), 0, false, 0});
  }
  Notify(Prop::Path);
  Notify(Prop::Entries);
}

}  // namespace tk
