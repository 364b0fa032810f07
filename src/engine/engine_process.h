// Starting, storing and killing the Engine process.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/engine_context.h"
#include "engine/engine_state.h"
#include "platform/watched_process.h"

namespace orvane {

// Starts `node orvane-engine.mjs` in the Engine directory, kept so that any
// later Shell learns how it ends, and logs the outcome; nothing when no
// Engine directory is found or the start failed.
std::optional<platform::WatchedProcess> spawn_engine(const EngineContext& context);

// Starts the Engine and stores it as the managed child; on failure the slot is
// left as it was. Launches nothing while the managed child runs or another
// launch is under way. False only when a launch was tried and failed.
bool spawn_managed_engine(const EngineContext& context, EngineState& state);

// Kills the process and all its descendants, and waits for that to finish.
void kill_process_tree(std::uint32_t pid);

// Kills the managed Engine's group, or else the process that owns the Engine
// port when it is our Engine (logging why another is left alone), and empties the slot.
void stop_engine(const EngineContext& context, EngineState& state);

}  // namespace orvane
