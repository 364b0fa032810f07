// Time, behind a clock that tests can replace to run long waits in virtual time.
#pragma once

#include <chrono>

namespace orvane::platform {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual time_point now() = 0;  // monotonic
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// The clock in use: the system's monotonic clock unless a test installed another.
Clock& clock();

// Installs `replacement` for the whole process (nullptr: the system clock)
// and gives the clock it replaced.
Clock* set_clock(Clock* replacement);

inline void sleep_for(std::chrono::milliseconds duration) { clock().sleep_for(duration); }

}  // namespace orvane::platform
