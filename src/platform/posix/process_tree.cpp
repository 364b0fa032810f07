/*
 * Kills a process and the descendants that parent links lead to.
 */
#include "platform/posix/process_kill.h"
#include "platform/process.h"

namespace orvane::platform {

void kill_process_tree(std::uint32_t pid) {
  if (!posix::may_kill(pid)) return;
  // Cannot overflow: may_kill has refused pids beyond pid_t.
  const auto root = static_cast<pid_t>(pid);
  posix::stop_and_kill(root, [root](const posix::ProcessTable& table) { return posix::descendants_of(root, table); });
}

}  // namespace orvane::platform
