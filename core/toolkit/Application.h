// The toolkit's run: one dispatcher that runs every handler, one at a time.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/Ascii.h"
#include "core/toolkit/Control.h"
#include "core/toolkit/Form.h"

namespace files {
class Browsing;
}

namespace tk {

enum class MessageIcon { Error, Info };

// What a backend mirrors into native widgets, and the few services it offers.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void CreateForm(Form& form) = 0;   // all controls, hidden
  virtual void DestroyForm(Form& form) = 0;
  virtual void FormChanged(Form& form, Prop prop) = 0;  // Caption, Visible, Front
  virtual void ControlChanged(Control& control, Prop prop) = 0;
  virtual void Repaint(Control& control) = 0;
  virtual void TimerChanged(Timer& timer, bool running) = 0;
  // Modal message owned by a screen, with one button captioned in the screen's language; events
  // that arrive meanwhile are queued.
  virtual void ShowMessage(Form& owner, const std::string& title, const std::string& text,
                           MessageIcon icon, const std::string& button) = 0;
  virtual void EndRun() = 0;
};

// A native notification turned into a model event.
struct Event {
  enum class Type { Click, TextInput, Select, PickDrive, OpenFolder, Tick, Close };
  Type type;
  Control* control = nullptr;  // all but Close
  Form* form = nullptr;        // Close
  std::string text;            // TextInput: the whole new text; PickDrive, OpenFolder: the choice
};

class Application {
 public:
  Application(Backend& backend, files::Browsing& browsing);

  Backend& GetBackend() { return backend_; }
  // The drives, folders and files the toolkit's lists show.
  files::Browsing& Browsing() { return browsing_; }

  // Runs the first handler of the run (loading the first screen), then any
  // events it queued.
  void Start(const std::function<void()>& first, std::string_view name = "Start");
  bool Ended() const { return ended_; }
  // What the process reports when the run is over.
  void SetExitCode(int code) { exitCode_ = code; }
  int ExitCode() const { return exitCode_; }

  // Entry point for backends: runs the event now, or queues it while a handler runs.
  void Post(Event event);

  // Runs a handler now, nested inside the current one if any (load, change).
  void Run(std::string_view name, const std::function<void()>& handler);
  bool InHandler() const { return depth_ > 0 || draining_; }

  void SetLogging(bool on) { logging_ = on; }
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  void Register(Form* form) { forms_.push_back(form); }
  const std::vector<Form*>& Forms() const { return forms_; }

 private:
  void Pump(const std::function<void()>& first);
  void Dispatch(const Event& event);
  void Enqueue(Event event);
  void CheckEnd();

  Backend& backend_;
  files::Browsing& browsing_;
  std::vector<Form*> forms_;
  std::deque<Event> queue_;
  int depth_ = 0;
  bool draining_ = false;
  bool started_ = false;
  bool ended_ = false;
  bool logging_ = false;
  int exitCode_ = 0;
  std::vector<std::string> log_;
};

// Case-insensitive ASCII comparison, as Windows compares drive letters and paths.
using files::ascii::EqualsNoCase;

}  // namespace tk
