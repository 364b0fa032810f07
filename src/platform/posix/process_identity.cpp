#include "platform/process_identity.h"

#include <string>

#include "platform/posix/proc.h"

namespace orvane::platform {

// Both links need the right to inspect the process (our own user's, or we
// are root). An ended process (a zombie included) has no executable left.
std::optional<ProcessIdentity> process_identity(std::uint32_t pid) {
  const std::string directory = "/proc/" + std::to_string(pid);
  auto executable = posix::read_link(directory + "/exe");
  if (!executable) return std::nullopt;
  ProcessIdentity identity{std::move(*executable), std::nullopt};
  if (auto working_directory = posix::read_link(directory + "/cwd"))
    identity.working_directory = std::move(*working_directory);
  return identity;
}

}  // namespace orvane::platform
