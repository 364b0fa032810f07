#include "engine/engine_adoption.h"

#include "engine/engine_identity.h"
#include "engine/probes.h"
#include "platform/watched_process.h"

namespace orvane {

bool adopt_engine(const EngineContext& context, EngineState& state, std::uint32_t pid) {
  // The watch is opened first: the process found earlier may have ended and
  // its pid gone to another process meanwhile. Once the watch is open the pid
  // names the watched process for good, so the checks below hold for the
  // process we keep.
  auto watch = platform::watch_process(pid);
  if (!watch.ok()) return false;
  if (port_owner_pid(context.port) != pid || !is_our_engine(context, pid)) return false;
  return state.adopt(std::move(*watch));
}

bool adopt_port_owner(const EngineContext& context, EngineState& state) {
  const auto owner = port_owner_pid(context.port);
  return owner && adopt_engine(context, state, *owner);
}

}  // namespace orvane
