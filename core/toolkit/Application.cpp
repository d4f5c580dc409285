// The one dispatcher: native events run one at a time, never inside a handler.
#include "core/toolkit/Application.h"

#include <algorithm>

namespace tk {

Application::Application(Backend& backend, files::Browsing& browsing)
    : backend_(backend), browsing_(browsing) {}

void Application::Start(const std::function<void()>& first, std::string_view name) {
  started_ = true;
  Pump([&] { Run(name, first); });
}

void Application::Post(Event event) {
  if (ended_) return;
  if (InHandler()) {
    Enqueue(std::move(event));
    return;
  }
  Pump([&] { Dispatch(event); });
}

void Application::Run(std::string_view name, const std::function<void()>& handler) {
  if (logging_) log_.emplace_back(name);
  ++depth_;
  if (handler) handler();
  --depth_;
}

void Application::Pump(const std::function<void()>& first) {
  draining_ = true;
  first();
  while (!queue_.empty()) {
    Event next = std::move(queue_.front());
    queue_.pop_front();
    Dispatch(next);
  }
  draining_ = false;
  CheckEnd();
}

void Application::Enqueue(Event event) {
  if (event.type == Event::Type::Tick) {
    // Ticks that fall due while a handler runs coalesce into one.
    bool queued = std::any_of(queue_.begin(), queue_.end(), [&](const Event& e) {
      return e.type == Event::Type::Tick && e.control == event.control;
    });
    if (queued) return;
  }
  queue_.push_back(std::move(event));
}

void Application::Dispatch(const Event& event) {
  if (event.type == Event::Type::Close) {
    if (event.form && event.form->IsLoaded()) event.form->RequestClose();
    return;
  }
  Control* c = event.control;
  // Checked again when it runs: a queued event never loads a screen, and only
  // reaches a control that a person could still use.
  if (!c || !c->Owner().IsLoaded()) return;
  const ControlState& s = c->Peek();
  bool usable = s.visible && s.enabled;
  switch (event.type) {
    case Event::Type::Click:
      if (c->GetKind() != Kind::CommandButton || !usable || !c->Owner().IsVisible()) return;
      Run(c->FullName() + ".Click", static_cast<CommandButton*>(c)->onClick);
      break;
    case Event::Type::TextInput:
      if (c->GetKind() != Kind::TextBox || !s.enabled || s.locked) return;
      if (s.text != event.text) {
        c->MutableState().text = event.text;
        c->Notify(Prop::Text);
      }
      break;
    case Event::Type::Select:
      if (c->GetKind() != Kind::OptionButton || !usable) return;
      static_cast<OptionButton*>(c)->SetValue(true);
      break;
    case Event::Type::PickDrive:
      if (c->GetKind() != Kind::DriveList || !usable) return;
      static_cast<DriveList*>(c)->SetDrive(event.text);
      break;
    case Event::Type::OpenFolder:
      if (c->GetKind() != Kind::FolderList || !usable) return;
      static_cast<FolderList*>(c)->Open(event.text);
      break;
    case Event::Type::Tick:
      if (c->GetKind() != Kind::Timer || !static_cast<Timer*>(c)->Running()) return;
      Run(c->FullName() + ".Tick", static_cast<Timer*>(c)->onTick);
      break;
    case Event::Type::Close:
      break;
  }
}

void Application::CheckEnd() {
  if (!started_ || ended_) return;
  bool anyLoaded = std::any_of(forms_.begin(), forms_.end(), [](Form* f) { return f->IsLoaded(); });
  if (anyLoaded) return;
  ended_ = true;
  backend_.EndRun();
}

}  // namespace tk
