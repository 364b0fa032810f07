#include "engine/port_holder.h"

#include "engine/engine_group.h"
#include "engine/engine_identity.h"
#include "platform/process.h"

namespace orvane {

PortHolder judge_port_holder(const EngineContext& context, std::uint32_t pid,
                             std::optional<std::uint32_t> managed_child) {
  if (pid != managed_child && !is_our_engine(context, pid)) return PortHolder::foreign;
  return platform::may_kill_process(pid) ? PortHolder::our_engine : PortHolder::shields_us;
}

// The group is named after the Engine directory that a launch would use now,
// the one every launch of this Shell joins.
void kill_engine(const EngineContext& context, std::uint32_t pid) {
  const auto paths = resolve_paths(context);
  platform::kill_process_group(pid, paths ? engine_group(*paths) : std::string());
}

}  // namespace orvane
