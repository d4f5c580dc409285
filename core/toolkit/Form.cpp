// Form lifetimes: load from the design, show, hide, unload.
#include "core/toolkit/Form.h"

#include "core/toolkit/Application.h"

namespace tk {

Form::Form(Application& app, std::string name) : app_(app), name_(std::move(name)) {
  app.Register(this);
}

void Form::EnsureLoaded() {
  if (state_ == State::NotLoaded) Load();
}

void Form::Load() {
  state_ = State::Loading;
  visible_ = false;
  for (Control* c : controls_) c->Reset();
  design_ = FormDesign{};
  Design();
  for (Control* c : controls_) c->Populate();
  app_.GetBackend().CreateForm(*this);
  state_ = State::Loaded;
  for (Control* c : controls_) {
    if (c->GetKind() == Kind::Timer && static_cast<Timer*>(c)->Running())
      app_.GetBackend().TimerChanged(*static_cast<Timer*>(c), true);
  }
  app_.Run(name_ + ".Load", [this] { OnLoad(); });
}

void Form::Show() {
  EnsureLoaded();
  if (!IsLoaded()) return;  // the load handler closed it again
  if (visible_) {
    app_.GetBackend().FormChanged(*this, Prop::Front);
    return;
  }
  visible_ = true;
  app_.GetBackend().FormChanged(*this, Prop::Visible);
}

void Form::Hide() {
  EnsureLoaded();
  if (!visible_) return;
  visible_ = false;
  app_.GetBackend().FormChanged(*this, Prop::Visible);
}

void Form::Unload() {
  if (state_ == State::NotLoaded) return;
  for (Control* c : controls_) {
    if (c->GetKind() == Kind::Timer && static_cast<Timer*>(c)->Running())
      app_.GetBackend().TimerChanged(*static_cast<Timer*>(c), false);
  }
  app_.GetBackend().DestroyForm(*this);
  state_ = State::NotLoaded;
  visible_ = false;
  for (Control* c : controls_) c->Reset();
  design_ = FormDesign{};
}

void Form::SetCaption(const std::string& caption) {
  EnsureLoaded();
  if (design_.caption == caption) return;
  design_.caption = caption;
  if (state_ == State::Loaded) app_.GetBackend().FormChanged(*this, Prop::Caption);
}

CommandButton* Form::ButtonWith(bool ControlState::*role) const {
  for (Control* c : controls_)
    if (c->GetKind() == Kind::CommandButton && c->Peek().*role) return static_cast<CommandButton*>(c);
  return nullptr;
}

// Every loaded screen, in the order they were made.
void Form::CloseRun() {
  for (Form* f : app_.Forms()) f->Unload();
}

void Form::RequestClose() {
  app_.Run(name_ + ".Close", [this] { OnClose(); });
}

}  // namespace tk
