// A clock whose time moves only when someone sleeps, so that waits of a minute
// run in an instant. Tests hand it to the code under test in its context.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace orvane::test {

class VirtualClock final : public platform::Clock {
 public:
  // Pauses for the whole duration of every sleep: the clock then only records.
  static constexpr std::chrono::milliseconds REAL_TIME{-1};

  // Each sleep also pauses the sleeping thread for `real_pause`, so that a
  // polling loop does not spin while real processes do their part.
  explicit VirtualClock(std::chrono::milliseconds real_pause = std::chrono::milliseconds(0));
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  time_point now() override;
  // Advances virtual time by `duration` at once and records the sleep.
  void sleep_for(std::chrono::milliseconds duration) override;
  // Waits for the handles in real time, as long as a sleep pauses. Signalled
  // meanwhile, the wait ends without virtual time passing and counts as a
  // wake; otherwise it is a sleep of the whole `timeout`.
  bool wait_for_any(std::span<const platform::WaitHandle> handles, std::chrono::milliseconds timeout) override;

  // Virtual time passed since the clock was installed.
  std::chrono::milliseconds elapsed() const;
  // Every sleep so far, in order, waits that ran out of time included.
  std::vector<std::chrono::milliseconds> sleeps() const;
  std::size_t sleep_count() const;
  // How many waits ended because a handle was signalled.
  std::size_t wake_count() const;
  // Called on the sleeping thread after each sleep has been recorded, with its duration.
  void on_sleep(std::function<void(std::chrono::milliseconds duration)> hook);

 private:
  mutable std::mutex mutex_;
  const std::chrono::milliseconds real_pause_;
  const time_point start_;
  std::chrono::milliseconds elapsed_{0};
  std::vector<std::chrono::milliseconds> sleeps_;
  std::size_t wakes_ = 0;
  std::function<void(std::chrono::milliseconds)> hook_;

  // Records a sleep of `duration` and calls the hook.
  void record_sleep(std::chrono::milliseconds duration);
};

}  // namespace orvane::test
