// The engine monitor: notices the supervised Engine's exit and acts on its code.
#pragma once

#include <chrono>
#include <functional>

#include "engine/engine_context.h"
#include "engine/engine_state.h"

namespace orvane {

// The longest the monitor waits before it looks at the quit flag again.
inline constexpr std::chrono::milliseconds MONITOR_POLL_INTERVAL{700};
// While nothing is supervised, the port is connected to about every 2 s.
inline constexpr auto IDLE_PORT_CHECK_INTERVAL = MONITOR_POLL_INTERVAL * 3;
inline constexpr const char* REUSED_ENGINE_ENDED_LINE = "[shell] reused engine ended, code unknown";

// What the monitor runs when the Engine asks for an update (exit code 95);
// polling resumes once it returns.
using UpdateExitHandler = std::function<void(const EngineContext& context, EngineState& state)>;

// What the monitor saw change, for the layer that shows the service's state.
enum class EngineEvent {
  ended,         // the supervised Engine ended
  relaunched,    // a relaunch or update swap after an exit is over (the new Engine may still be starting)
  port_changed,  // with nothing supervised, the port began or stopped accepting connections
};

// Told of each EngineEvent on the monitor's thread; the monitor waits for it.
using EngineObserver = std::function<void(EngineEvent event)>;

// Told how the supervised Engine ended, on the monitor's thread, before the
// monitor acts on the end; the monitor waits for it.
using EngineEndObserver = std::function<void(const EngineEnd& end)>;

// Watches the supervised Engine until `shutting_down` is set, waking as it
// ends and at least every 700 ms to look at the flag: exit code 99 relaunches
// it, 95 runs `on_update_exit`, any other leaves it down; an adopted Engine
// whose code is unknown is left down. While nothing is supervised, connects
// to the port about every 2 s and adopts our Engine there. After a quit, no
// end reaches the observers.
void monitor_engine(const EngineContext& context, EngineState& state, const UpdateExitHandler& on_update_exit,
                    const EngineObserver& on_event = {}, const EngineEndObserver& on_end = {});

}  // namespace orvane
