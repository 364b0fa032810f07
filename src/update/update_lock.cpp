#include "update/update_lock.h"

#include "engine/engine_group.h"
#include "platform/diagnostics.h"

namespace orvane {

std::optional<platform::NamedLock> lock_updates(const EnginePaths& paths) {
  // Named after the Engine group, which every Shell of the user gives the same directory.
  const std::string name = engine_group(paths) + "-update";
  auto lock = platform::try_named_lock(name);
  if (!lock && platform::lock_is_taken(lock.error())) {
    log_line(UPDATE_LOCK_WAIT_LINE);
    lock = platform::wait_for_named_lock(name);
  }
  if (!lock) {
    log_line("[update] 换装锁不可用，照常继续: ", lock.error().describe());
    return std::nullopt;
  }
  return std::move(*lock);
}

}  // namespace orvane
