#include "platform/netstat.h"
#include "platform/process.h"

namespace orvane::platform {

std::optional<std::uint32_t> listening_process(std::uint16_t port) {
  // "-o" adds the owning process id; "-n" skips the name look-ups that make netstat slow.
  const auto output = run_and_capture("netstat", {"-ano", "-p", "TCP"});
  if (!output) return std::nullopt;
  return listening_pid_from_netstat(output.value(), port);
}

}  // namespace orvane::platform
