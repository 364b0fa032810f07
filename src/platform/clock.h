// Time, and the waits measured against it, behind a clock that tests can
// replace to run long waits in virtual time.
#pragma once

#include <chrono>
#include <span>

#include "platform/wait.h"

namespace orvane::platform {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual time_point now() = 0;  // monotonic
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
  // Blocks until one of `handles` is signalled or `timeout` has passed, as
  // platform::wait_for_any does; true when one was.
  virtual bool wait_for_any(std::span<const WaitHandle> handles, std::chrono::milliseconds timeout) = 0;
};

// The system's monotonic clock.
Clock& clock();

}  // namespace orvane::platform
