// Killing a set of processes that may still be starting new ones: the tree
// and group kills share it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "platform/posix/proc.h"

namespace orvane::platform::posix {

// The processes that exist at one moment, by pid.
using ProcessTable = std::map<pid_t, ProcessStatus>;

// Which processes belong to the set, given those that exist now.
using MemberScan = std::function<std::set<pid_t>(const ProcessTable&)>;

// Every process below `root` in `table`, not `root` itself.
std::set<pid_t> descendants_of(pid_t root, const ProcessTable& table);

// False for pids that must never be aimed at: none, init, beyond pid_t, our
// own process group, ourselves and our ancestors.
bool may_kill(std::uint32_t pid);

// Stops `root` and every process that `members` names, scanning again until
// no new one shows up, kills them all with SIGKILL and returns when they are
// gone (or after a bound). Nothing happens when `root` is gone or not ours to signal.
void stop_and_kill(pid_t root, const MemberScan& members);

}  // namespace orvane::platform::posix
