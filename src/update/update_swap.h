// The update swap: the Engine asks for it by exiting with 95, and the update
// script in the Engine directory applies, commits or rolls back.
#pragma once

#include <chrono>
#include <string>

#include "engine/engine_context.h"
#include "engine/engine_state.h"

namespace orvane {

inline constexpr const char* UPDATE_SCRIPT = "apply-update.mjs";
inline constexpr const char* PENDING_UPDATE_MARKER = ".update-pending.json";
inline constexpr std::chrono::seconds UPDATE_READINESS_LIMIT{60};

// Runs `node apply-update.mjs {argument}` in the Engine directory, waits for
// it up to UPDATE_SCRIPT_LIMIT (then kills it) and logs the outcome; true when
// it exited with 0.
bool run_apply_update(const EngineContext& context, const std::string& argument);

// Carries out the swap after exit code 95: apply, relaunch, and commit once
// the Engine it launched is healthy, or roll back and relaunch the previous
// version; all of it holding the Engine directory's update lock.
void handle_update_exit(const EngineContext& context, EngineState& state);

// At start-up: once no other Shell holds the update lock, rolls back an update
// that a marker shows to be unfinished, after stopping our Engine if one still
// holds the port.
void rollback_pending_update(const EngineContext& context);

}  // namespace orvane
