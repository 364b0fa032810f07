// The listening TCP sockets that take connections to 127.0.0.1, read from /proc/net/tcp and tcp6.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/loopback_listener.h"

namespace orvane::platform::posix {

struct LoopbackSocket {
  unsigned long inode = 0;  // names the socket in the /proc/PID/fd links of its holders
  LoopbackRank rank = LoopbackRank::exact_ipv4;
};

// The socket that one row of /proc/net/tcp or tcp6 shows, if it listens on
// `port` at an address that takes connections to 127.0.0.1; nothing otherwise.
std::optional<LoopbackSocket> parse_loopback_socket(std::string_view row, std::uint16_t port);

// Every socket of this network namespace that listens on `port` and takes
// connections to 127.0.0.1; empty when none does or the tables cannot be read.
std::vector<LoopbackSocket> loopback_sockets(std::uint16_t port);

}  // namespace orvane::platform::posix
