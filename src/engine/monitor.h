// The engine monitor: notices the managed Engine's exit and acts on its code.
#pragma once

#include <chrono>
#include <functional>

#include "engine/engine_context.h"
#include "engine/engine_state.h"

namespace orvane {

inline constexpr std::chrono::milliseconds MONITOR_POLL_INTERVAL{700};
inline constexpr int EXIT_CODE_UPDATE = 95;
inline constexpr int EXIT_CODE_RESTART = 99;

// What the monitor runs when the Engine asks for an update (exit code 95);
// polling resumes once it returns.
using UpdateExitHandler = std::function<void(const EngineContext& context, EngineState& state)>;

// Polls the managed child every 700 ms until `shutting_down` is set: exit code
// 99 relaunches the Engine, 95 runs `on_update_exit`, any other leaves it down.
void monitor_engine(const EngineContext& context, EngineState& state, const UpdateExitHandler& on_update_exit);

}  // namespace orvane
