/*
 * Implements Clock on the steady clock, so changes to the system time never shift a deadline.
 */
#include "platform/clock.h"

#include <thread>

namespace orvane::platform {
namespace {

class SystemClock final : public Clock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  bool wait_for_any(std::span<const WaitHandle> handles, std::chrono::milliseconds timeout) override {
    // Qualified, because the bare name would find this method again and recurse without end.
    return platform::wait_for_any(handles, timeout);
  }
};

}  // namespace

Clock& clock() {
  static SystemClock system_clock;
  return system_clock;
}

}  // namespace orvane::platform
