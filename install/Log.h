// Where the engine and the store tell what they do, a line at a time (the run's log).
#pragma once

#include <string>

namespace install {

class Log {
 public:
  virtual ~Log() = default;
  virtual void Line(const std::string& text) = 0;
};

}  // namespace install
