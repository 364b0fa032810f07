// The engine monitor: notices the managed Engine's exit and acts on its code.
#pragma once

#include <chrono>

#include "engine/engine_state.h"

namespace orvane {

inline constexpr std::chrono::milliseconds MONITOR_POLL_INTERVAL{700};
inline constexpr int EXIT_CODE_UPDATE = 95;
inline constexpr int EXIT_CODE_RESTART = 99;

// Polls the managed child every 700 ms until `shutting_down` is set: exit code
// 99 relaunches the Engine, 95 runs the update swap, any other leaves it down.
void monitor_engine(EngineState& state);

}  // namespace orvane
