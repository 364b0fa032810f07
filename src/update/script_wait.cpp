#include "update/script_wait.h"

namespace orvane {

// Polls rather than blocks, so that the limit is measured on `clock` and
// tests can run it in virtual time.
std::optional<platform::Result<int>> wait_for_update_script(platform::ChildProcess& script, platform::Clock& clock,
                                                            std::chrono::milliseconds limit) {
  const auto start = clock.now();
  while (!script.try_exit_code()) {
    if (clock.now() - start >= limit) {
      platform::kill_process_tree(script.pid());
      return std::nullopt;
    }
    clock.sleep_for(UPDATE_SCRIPT_POLL_PAUSE);
  }
  return script.wait();  // the code is known by now; this only hands it over
}

}  // namespace orvane
