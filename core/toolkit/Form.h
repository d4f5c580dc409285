// A screen of the toolkit: a window with controls, loaded at most once at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/toolkit/Control.h"

namespace tk {

class Application;

struct FormDesign {
  std::string caption;
  FormBorder border = FormBorder::FixedSingle;
  bool minButton = false;
  bool maxButton = false;
  bool showInTaskbar = true;
  std::string icon;  // resource name
  int clientWidth = 0, clientHeight = 0;  // twips
};

class Form {
 public:
  Form(Application& app, std::string name);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form() = default;

  const std::string& Name() const { return name_; }
  Application& App() const { return app_; }

  void Show();    // modeless: loads first if needed, then shows or brings to front
  void Hide();
  void Unload();  // drops all state; a later Show loads afresh
  void SetCaption(const std::string& caption);

  // Side door: the state as it is, without loading.
  bool IsLoaded() const { return state_ != State::NotLoaded; }
  bool IsVisible() const { return visible_; }
  const FormDesign& Peek() const { return design_; }
  const std::vector<Control*>& Controls() const { return controls_; }
  // The buttons that Enter and Esc press, or nullptr where the screen has none.
  CommandButton* DefaultButton() const { return ButtonWith(&ControlState::isDefault); }
  CommandButton* CancelButton() const { return ButtonWith(&ControlState::isCancel); }

  // Toolkit internals.
  void EnsureLoaded();
  bool Designing() const { return state_ == State::Loading; }
  void Register(Control* control) { controls_.push_back(control); }
  void RequestClose();  // the close box: runs OnClose as a handler

 protected:
  void Design(FormDesign design) { design_ = std::move(design); }
  // Every design setting and state variable; runs at each load.
  virtual void Design() = 0;
  virtual void OnLoad() {}
  // The close box; the toolkit's default unloads this screen only.
  virtual void OnClose() { Unload(); }
  // A close box that ends the whole run: every loaded screen goes, and the run
  // ends when the handler returns.
  void CloseRun();

 private:
  enum class State { NotLoaded, Loading, Loaded };
  void Load();
  CommandButton* ButtonWith(bool ControlState::*role) const;

  Application& app_;
  std::string name_;
  std::vector<Control*> controls_;
  FormDesign design_;
  State state_ = State::NotLoaded;
  bool visible_ = false;
};

inline const FormDesign& peek(const Form& f) { return f.Peek(); }

}  // namespace tk
