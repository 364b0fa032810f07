#include "update/script_wait.h"

#include "platform/clock.h"

namespace orvane {

// Polls rather than blocks, so that the limit is measured on the platform
// clock and tests can run it in virtual time.
std::optional<platform::Result<int>> wait_for_update_script(platform::ChildProcess& script,
                                                            std::chrono::milliseconds limit) {
  const auto start = platform::clock().now();
  while (!script.try_exit_code()) {
    if (platform::clock().now() - start >= limit) {
      platform::kill_process_tree(script.pid());
      return std::nullopt;
    }
    platform::sleep_for(UPDATE_SCRIPT_POLL_PAUSE);
  }
  return script.wait();  // the code is known by now; this only hands it over
}

}  // namespace orvane
