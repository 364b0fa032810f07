// Reading the listening process of a port from the text that "netstat -ano -p TCP" prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::platform {

// The process id of the first line that is in the LISTENING state (in any
// letter case), whose local address ends with ":{port}" and whose fifth field
// is an unsigned 32-bit decimal number; nothing when no line qualifies.
std::optional<std::uint32_t> listening_pid_from_netstat(std::string_view output, std::uint16_t port);

}  // namespace orvane::platform
