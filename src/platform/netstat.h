// Reading the listening process of a port from the text that "netstat -ano -p TCP" prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::platform {

// The process id of the LISTENING line (state in any letter case) whose local
// address takes connections to 127.0.0.1:{port} and gets them first: local
// address "127.0.0.1:{port}", else "0.0.0.0:{port}", else "[::]:{port}" (with
// the "[::ffff:...]" forms in between, as LoopbackRank orders them), the
// earlier line among equals, and its fifth field an unsigned 32-bit decimal
// number; nothing when no line qualifies.
std::optional<std::uint32_t> listening_pid_from_netstat(std::string_view output, std::uint16_t port);

}  // namespace orvane::platform
