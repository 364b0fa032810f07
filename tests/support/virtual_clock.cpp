/*
 * Keeps virtual time as a fixed start plus the sum of recorded sleeps, so now() stands still
 * between them. sleep_for() and a wait that times out both pass through record_sleep(), while a
 * signalled wait only adds a wake. One mutex guards this state and is released before the hook
 * runs or a thread pauses.
 */
#include "support/virtual_clock.h"

#include <algorithm>
#include <thread>

namespace orvane::test {

VirtualClock::VirtualClock(std::chrono::milliseconds real_pause)
    : real_pause_(real_pause), start_(std::chrono::steady_clock::now()) {}

VirtualClock::time_point VirtualClock::now() {
  std::lock_guard lock(mutex_);
  return start_ + elapsed_;
}

void VirtualClock::record_sleep(std::chrono::milliseconds duration) {
  std::function<void(std::chrono::milliseconds)> hook;
  {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
    sleeps_.push_back(duration);
    // Copied so that the hook runs unlocked: it may call elapsed() or on_sleep(), which would
    // deadlock on the held mutex.
    hook = hook_;
  }
  if (hook) hook(duration);
}

bool VirtualClock::wait_for_any(std::span<const platform::WaitHandle> handles, std::chrono::milliseconds timeout) {
  // With a pause of 5 ms and a timeout of 60000 ms the handles get 5 real ms, then 60000 virtual
  // ms pass.
  const auto real_wait = real_pause_ == REAL_TIME ? timeout : std::min(real_pause_, timeout);
  if (platform::wait_for_any(handles, real_wait)) {
    std::lock_guard lock(mutex_);
    ++wakes_;
    return true;
  }
  record_sleep(timeout);
  if (real_wait.count() == 0) std::this_thread::yield();  // let other threads run, as a real sleep would
  return false;
}

void VirtualClock::sleep_for(std::chrono::milliseconds duration) {
  record_sleep(duration);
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

std::size_t VirtualClock::wake_count() const {
  std::lock_guard lock(mutex_);
  return wakes_;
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
