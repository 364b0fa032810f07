/*
 * Polls for a child's end without blocking in waitpid, so that the deadline holds.
 */
#include "support/posix/child_wait.h"

#include <sys/wait.h>

#include "support/wait.h"

namespace orvane::test {

std::optional<int> wait_for_child(pid_t pid, std::optional<int>& status, std::chrono::milliseconds deadline) {
  wait_until(
      [&] {
        int raw = 0;
        // While the child runs waitpid gives 0, so status stays empty until the reaping.
        if (!status && ::waitpid(pid, &raw, WNOHANG) == pid) status = raw;
        return status.has_value();
      },
      deadline);
  return status;
}

}  // namespace orvane::test
