#include "update/script_wait.h"

namespace orvane {

// Polls rather than blocks, so that the limit is measured on `clock` and
// tests can run it in virtual time.
ScriptRun wait_for_update_script(platform::ChildProcess& script, platform::Clock& clock,
                                 std::chrono::milliseconds limit) {
  const auto start = clock.now();
  while (!script.try_exit_code()) {
    if (clock.now() - start >= limit) {
      platform::kill_process_tree(script.pid());
      return ScriptFailure{.timed_out = true, .error = {}};
    }
    clock.sleep_for(UPDATE_SCRIPT_POLL_PAUSE);
  }
  // The code is known by now; this only hands it over.
  auto code = script.wait();
  if (!code) return ScriptFailure{.timed_out = false, .error = code.error()};
  return *code;
}

}  // namespace orvane
