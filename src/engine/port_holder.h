// What may be done to the process that holds the Engine port: only our own
// Engine is ever killed, never another program that happens to listen there.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/engine_context.h"

namespace orvane {

enum class PortHolder {
  our_engine,  // the managed child, or a process that is our Engine by its identity: may be killed
  foreign,     // any other program: left alone
  shields_us,  // our Engine, but killing it would take the Shell along (we are it or run below it)
};

// Judges process `pid`, found holding the port. `managed_child` is the pid of
// the child the Shell watches, which is ours without a look at its identity.
PortHolder judge_port_holder(const EngineContext& context, std::uint32_t pid,
                             std::optional<std::uint32_t> managed_child = std::nullopt);

// Kills our Engine `pid` with its whole group (every process of its session
// or job, orphans included) and returns when they are gone.
void kill_engine(const EngineContext& context, std::uint32_t pid);

}  // namespace orvane
