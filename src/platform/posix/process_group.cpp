#include <unistd.h>

#include "platform/posix/process_kill.h"
#include "platform/process.h"

namespace orvane::platform {
namespace {

// The processes of session `session`, wherever they hang in the tree: a
// process that left its parent (a double fork, a parent that ended) is
// adopted by init or a subreaper, but keeps its session.
std::set<pid_t> session_members(pid_t session, const posix::ProcessTable& table) {
  std::set<pid_t> members;
  for (const auto& [pid, status] : table) {
    if (status.session == session) members.insert(pid);
  }
  return members;
}

}  // namespace

// The group's name is not needed here: every process we launch leads a
// session of its own (setsid), and whatever it starts stays in that session
// unless it starts a session itself, when the tree still finds it. Only a
// session leader's session is swept: any other process shares its session
// with others that are none of its concern.
void kill_process_group(std::uint32_t pid, const std::string& /*group*/) {
  if (!may_kill_process(pid)) return;
  const auto root = static_cast<pid_t>(pid);
  const bool leads_session = ::getsid(root) == root;
  posix::stop_and_kill(root, [root, leads_session](const posix::ProcessTable& table) {
    auto members = posix::descendants_of(root, table);
    if (leads_session) members.merge(session_members(root, table));
    return members;
  });
}

// Our own session would take us with it (and whoever started us).
bool may_kill_process(std::uint32_t pid) { return posix::may_kill(pid) && static_cast<pid_t>(pid) != ::getsid(0); }

}  // namespace orvane::platform
