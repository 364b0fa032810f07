/*
 * Polls a condition every 5 ms against the steady clock, with one last check once the deadline has
 * passed.
 */
#include "support/wait.h"

#include <thread>

namespace orvane::test {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= give_up) return condition();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace orvane::test
