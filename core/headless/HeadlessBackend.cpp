// Virtual-clock timers and the record of repaints and messages.
#include "core/headless/HeadlessBackend.h"

#include <algorithm>

namespace headless {

// Holds running timers as entries with a due time on a clock that moves only in Advance, and
// appends repaints, fronted forms and messages to public lists instead of drawing. TimerChanged
// enters or drops a timer and Advance posts its ticks to the application, so Attach must come
// before a tick falls due.
void HeadlessBackend::Advance(long long ms) {
  long long target = now_ + ms;
  for (;;) {
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const Due& a, const Due& b) {
      return a.at != b.at ? a.at < b.at : a.seq < b.seq;
    });
    if (next == timers_.end() || next->at > target) break;
    now_ = next->at;
    tk::Timer* timer = next->timer;
    // Rescheduled before Post, so that next is not touched again if handling the tick changes
    // timers_.
    next->at += timer->Peek().interval;
    next->seq = seq_++;
    app_->Post({tk::Event::Type::Tick, timer});
  }
  now_ = target;
}

void HeadlessBackend::FormChanged(tk::Form& form, tk::Prop prop) {
  if (prop == tk::Prop::Front) fronts.push_back(form.Name());
}

void HeadlessBackend::Repaint(tk::Control& control) {
  repaints.push_back(control.FullName() + "=" + control.Peek().caption);
}

void HeadlessBackend::TimerChanged(tk::Timer& timer, bool running) {
  std::erase_if(timers_, [&](const Due& d) { return d.timer == &timer; });
  if (running) timers_.push_back({&timer, now_ + timer.Peek().interval, seq_++});
}

void HeadlessBackend::ShowMessage(tk::Form& owner, const std::string& title,
                                  const std::string& text, tk::MessageIcon icon,
                                  const std::string& button) {
  messages.push_back({owner.Name(), title, text, icon, button});
  if (whileMessageShown) {
    // Moved out and cleared first, so a message shown from within act does not run it again.
    auto act = std::move(whileMessageShown);
    whileMessageShown = nullptr;
    act();
  }
}

}  // namespace headless
