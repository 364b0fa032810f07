// Taking on an Engine that the Shell did not start, found through the port it holds.
#pragma once

#include <cstdint>

#include "engine/engine_context.h"
#include "engine/engine_state.h"

namespace orvane {

// Watches process `pid` as the supervised Engine when, once the watch is open,
// it owns the context's port and is our Engine; true when it is now in the slot.
bool adopt_engine(const EngineContext& context, EngineState& state, std::uint32_t pid);

// Watches the process that owns the context's port, when it is our Engine,
// as the supervised Engine; true when it is now in the slot. Only the exit
// of an adopted Engine is seen, and its code only where the system gives it.
bool adopt_port_owner(const EngineContext& context, EngineState& state);

}  // namespace orvane
