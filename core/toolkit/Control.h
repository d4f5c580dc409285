// The controls of the screen toolkit: their state lives here and nowhere else.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/toolkit/Types.h"

namespace tk {

class Form;
class Frame;

enum class Kind {
  Label, TextBox, CommandButton, OptionButton, Frame, PictureBox, Line, Timer,
  DriveList, FolderList, FileList, ProgressBar
};

// One row of a drive, folder or file list as the list shows it.
struct ListEntry {
  std::string text;      // what the row shows ("c: [SYSTEM]", "Textures", "a.ref")
  std::string value;     // what choosing it gives (a drive letter text, a full folder path)
  int depth = 0;         // folder lists: indentation level
  bool open = false;     // folder lists: an ancestor of, or the, open folder
  int icon = 0;          // drive lists: files::DriveKind as int
};

// Every property that a design or a handler can set, for all kinds. Fields a
// kind has no use for stay at their defaults. Design() fills one of these per
// control with designated initialisers, so the field order reads like a layout.
struct ControlState {
  Frame* container = nullptr;  // nullptr: the form itself
  Rect rect;
  std::string caption;  // labels, buttons, options, frames
  std::string text;     // text boxes
  bool visible = true;
  bool enabled = true;
  int tabIndex = -1;
  Font font;
  Color fore;
  Color back;
  bool transparent = false;
  Align align = Align::Left;
  bool border = false;  // fixed single border
  bool multiLine = false;
  bool vScroll = false;
  bool locked = false;
  bool value = false;           // option buttons: selected
  std::string picture;          // picture boxes: resource name
  bool autoSize = false;        // picture boxes: sized to the picture
  Point from, to;               // lines
  int interval = 0;             // timers, milliseconds
  std::string pattern;          // file lists
  bool isDefault = false;       // command buttons: pressed by Enter
  bool isCancel = false;        // command buttons: pressed by Esc
  int max = 100;                // progress bars: the position when full
  // Run-time only: set by the toolkit, never by a design.
  std::string drive;            // drive lists
  std::string path;             // folder and file lists
  std::vector<ListEntry> entries;  // drive, folder and file lists
  int position = 0;             // progress bars: 0 to max
};

// What changed, for the backend's mirror.
enum class Prop { Caption, Text, Visible, Enabled, Value, Drive, Path, Entries, Front, Progress };

class Control {
 public:
  Control(Form& form, std::string name, Kind kind);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  const std::string& Name() const { return name_; }
  Kind GetKind() const { return kind_; }
  Form& Owner() const { return form_; }
  std::string FullName() const;  // "FrmInicio.Cmssiguiente"

  // Sets every design setting at once; only Design() calls it.
  void Design(ControlState design);

  // The side door: the state as it is, without loading the screen.
  const ControlState& Peek() const { return state_; }

  // Toolkit internals (backends and the dispatcher).
  ControlState& MutableState() { return state_; }
  void Reset() { state_ = ControlState{}; lastPathText_.reset(); }
  void Notify(Prop prop);
  // At load, after the design: what the machine gives the control (a list's rows).
  virtual void Populate() {}

 protected:
  void Touch();  // loads the screen first if it is not loaded
  ControlState state_;
  std::optional<std::string> lastPathText_;  // folder lists: the last text set

 private:
  Form& form_;
  std::string name_;
  Kind kind_;
};

inline const ControlState& peek(const Control& c) { return c.Peek(); }

class Label : public Control {
 public:
  Label(Form& form, std::string name) : Control(form, std::move(name), Kind::Label) {}
  std::string Caption();
  void SetCaption(const std::string& caption);
  void Refresh();  // repaints at once, even in the middle of a handler
};

class TextBox : public Control {
 public:
  TextBox(Form& form, std::string name) : Control(form, std::move(name), Kind::TextBox) {}
  std::string Text();
  void SetText(const std::string& text);
};

class CommandButton : public Control {
 public:
  CommandButton(Form& form, std::string name)
      : Control(form, std::move(name), Kind::CommandButton) {}
  void SetCaption(const std::string& caption);
  void SetEnabled(bool enabled);
  std::function<void()> onClick;
};

class OptionButton : public Control {
 public:
  OptionButton(Form& form, std::string name)
      : Control(form, std::move(name), Kind::OptionButton) {}
  void SetCaption(const std::string& caption);
  bool Value();
  void SetValue(bool selected);  // selecting clears the others in its container
};

class Frame : public Control {
 public:
  Frame(Form& form, std::string name) : Control(form, std::move(name), Kind::Frame) {}
  void SetCaption(const std::string& caption);
};

class PictureBox : public Control {
 public:
  PictureBox(Form& form, std::string name) : Control(form, std::move(name), Kind::PictureBox) {}
};

class Line : public Control {
 public:
  Line(Form& form, std::string name) : Control(form, std::move(name), Kind::Line) {}
};

class Timer : public Control {
 public:
  Timer(Form& form, std::string name) : Control(form, std::move(name), Kind::Timer) {}
  bool Running() const;  // loaded, enabled and with an interval
  std::function<void()> onTick;
};

// Drive text: the list shows "c: [LABEL]"; its drive reads "c:", which both
// the drive look-up and a folder list accept. Setting accepts any text that
// begins with a drive letter; only another letter is a new value.
class DriveList : public Control {
 public:
  DriveList(Form& form, std::string name) : Control(form, std::move(name), Kind::DriveList) {}
  std::string Drive();
  void SetDrive(const std::string& text);  // a new drive raises onChange before returning
  std::function<void()> onChange;

  void Populate() override;  // the machine's drives, and the current one
};

class FolderList : public Control {
 public:
  FolderList(Form& form, std::string name)
      : Control(form, std::move(name), Kind::FolderList) {}
  std::string Path();
  // Opens the folder the text names. The same folder, a text that names no
  // existing folder, or a repeat of the last text given, raises nothing.
  void SetPath(const std::string& text);
  std::function<void()> onChange;

  void Populate() override;              // opens the current folder
  void Open(const std::string& folder);  // toolkit: the user opened a folder
 private:
  void Go(const std::string& text);
  void Relist();
};

class FileList : public Control {
 public:
  FileList(Form& form, std::string name) : Control(form, std::move(name), Kind::FileList) {}
  void SetPath(const std::string& text);
};

// A bar that fills as work goes on: the position runs from 0 to the maximum.
class ProgressBar : public Control {
 public:
  ProgressBar(Form& form, std::string name) : Control(form, std::move(name), Kind::ProgressBar) {}
  int Position();
  void SetPosition(int position);  // held within 0 and the maximum
  void SetMax(int max);            // at least 1; the position stays within it
};

}  // namespace tk
