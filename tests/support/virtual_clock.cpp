/*
 * Keeps virtual time as a fixed real start plus the sum of the durations slept, so now() stands
 * still between sleeps. One mutex guards the sum, the list of sleeps and the hook, and sleep_for
 * changes sum and list together.
 */
#include "support/virtual_clock.h"

#include <thread>

namespace orvane::test {

VirtualClock::VirtualClock(std::chrono::milliseconds real_pause)
    : real_pause_(real_pause), start_(std::chrono::steady_clock::now()) {}

VirtualClock::time_point VirtualClock::now() {
  std::lock_guard lock(mutex_);
  return start_ + elapsed_;
}

void VirtualClock::sleep_for(std::chrono::milliseconds duration) {
  std::function<void(std::chrono::milliseconds)> hook;
  {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
    sleeps_.push_back(duration);
    hook = hook_;
  }
  // Runs a copy with the mutex released, so a hook may call now(), sleeps() or even on_sleep() on
  // this clock without deadlocking.
  if (hook) hook(duration);
  if (real_pause_ == REAL_TIME)
    std::this_thread::sleep_for(duration);
  else if (real_pause_.count() > 0)
    std::this_thread::sleep_for(real_pause_);
  else
    std::this_thread::yield();  // let other threads run, as a real sleep would
}

std::chrono::milliseconds VirtualClock::elapsed() const {
  std::lock_guard lock(mutex_);
  return elapsed_;
}

std::vector<std::chrono::milliseconds> VirtualClock::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

std::size_t VirtualClock::sleep_count() const {
  std::lock_guard lock(mutex_);
  return sleeps_.size();
}

void VirtualClock::on_sleep(std::function<void(std::chrono::milliseconds)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

}  // namespace orvane::test
