#include "support/wait.h"

#include <sys/wait.h>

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

std::optional<int> wait_for_child(pid_t pid, std::optional<int>& status, std::chrono::milliseconds deadline) {
  wait_until(
      [&] {
        int raw = 0;
        if (!status && ::waitpid(pid, &raw, WNOHANG) == pid) status = raw;
        return status.has_value();
      },
      deadline);
  return status;
}

}  // namespace orvane::test
