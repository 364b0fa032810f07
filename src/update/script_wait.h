// The wait for an update-script run, with a time limit: a script that never
// ends must not hold the engine monitor, or start-up, for ever.
#pragma once

#include <chrono>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/process.h"

namespace orvane {

// Far longer than any run takes, a rollback's wait of up to five minutes for
// another run's lock included, yet short enough to notice a stuck script in
// the same session.
inline constexpr std::chrono::seconds UPDATE_SCRIPT_LIMIT{600};
// How often the wait looks whether the script has ended.
inline constexpr std::chrono::milliseconds UPDATE_SCRIPT_POLL_PAUSE{50};

// Why a run of the update script gave no exit code.
struct ScriptFailure {
  bool timed_out = false;       // it did not end within the limit, and its process tree was killed
  platform::SystemError error;  // else: why it could not be started or waited for
};

// A run of the update script: its exit code, or why there is none.
using ScriptRun = platform::Result<int, ScriptFailure>;

// Waits for `script` to end and gives its exit code; a failure once `limit`
// has passed on `clock`, after killing the script's process tree, or when the
// wait itself failed.
ScriptRun wait_for_update_script(platform::ChildProcess& script, platform::Clock& clock,
                                 std::chrono::milliseconds limit = UPDATE_SCRIPT_LIMIT);

}  // namespace orvane
