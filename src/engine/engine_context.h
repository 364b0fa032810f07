// What the supervisor works with, built once at start-up and handed down,
// so that nothing of it is a process-wide setting.
#pragma once

#include <cstdint>

#include "engine/engine_paths.h"
#include "platform/clock.h"

namespace orvane {

struct EngineContext {
  // The Engine's TCP port on 127.0.0.1.
  std::uint16_t port;
  // Where the Engine and its runtime are looked for; the disk is tested afresh at every use.
  PathSearchInputs search;
  // Times every pause and every timed wait of the supervisor.
  platform::Clock& clock;
};

}  // namespace orvane
