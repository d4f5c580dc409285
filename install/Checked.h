// The one shape of an answer in the install engine: the value asked for, or the problem that kept
// it from being had. A step that gives back nothing but its success is a Checked<>.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "install/Problem.h"

namespace install {

// What a Checked<> holds when the step succeeded.
struct Done {};

template <class T = Done>
class [[nodiscard]] Checked {
  static_assert(!std::is_same_v<T, Problem>, "a problem is the other side of a Checked");

 public:
  Checked(T value) : held_(std::in_place_index<0>, std::move(value)) {}
  Checked(Problem problem) : held_(std::in_place_index<1>, std::move(problem)) {}
  // `return {};` from a step of no value: it succeeded.
  Checked() requires std::is_same_v<T, Done> : held_(std::in_place_index<0>) {}

  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& operator*() & { return std::get<0>(held_); }
  const T& operator*() const& { return std::get<0>(held_); }
  T&& operator*() && { return std::get<0>(std::move(held_)); }
  T* operator->() { return &std::get<0>(held_); }
  const T* operator->() const { return &std::get<0>(held_); }

  const Problem& problem() const& { return std::get<1>(held_); }
  Problem& problem() & { return std::get<1>(held_); }
  Problem&& problem() && { return std::get<1>(std::move(held_)); }

 private:
  std::variant<T, Problem> held_;
};

}  // namespace install
