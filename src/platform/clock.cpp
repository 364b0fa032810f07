/*
 * Keeps one process-wide atomic pointer to the clock in use, which starts at the steady system
 * clock and can be swapped from any thread.
 */
#include "platform/clock.h"

#include <atomic>
#include <thread>

namespace orvane::platform {
namespace {

class SystemClock final : public Clock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

SystemClock system_clock;
std::atomic<Clock*> current{&system_clock};

}  // namespace

Clock& clock() { return *current.load(); }

// Nothing here deletes a clock, so a replacement must outlive its use.
Clock* set_clock(Clock* replacement) { return current.exchange(replacement ? replacement : &system_clock); }

}  // namespace orvane::platform
