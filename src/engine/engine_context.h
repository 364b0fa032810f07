// What the supervisor works with, built once at start-up and handed down,
// so that nothing of it is a process-wide setting.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/engine_paths.h"
#include "platform/clock.h"

namespace orvane {

struct EngineContext {
  // The Engine's TCP port on 127.0.0.1.
  std::uint16_t port;
  // Gives the inputs of the Engine search. Asked afresh at every use, so that a
  // change of the environment or the working directory counts at the next launch.
  std::function<PathSearchInputs()> search;
  // Times every pause and every timed wait of the supervisor.
  platform::Clock& clock;
};

// The Engine's locations as the context's search finds them now; nothing when no Engine directory is found.
std::optional<EnginePaths> resolve_paths(const EngineContext& context);

// The same for a launch, which says what is wrong: one line for each override
// that cannot be used, and one listing the places searched when nothing is found.
std::optional<EnginePaths> resolve_launch_paths(const EngineContext& context);

}  // namespace orvane
