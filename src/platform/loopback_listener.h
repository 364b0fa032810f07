// Which listener on a port gets the TCP connections that are made to 127.0.0.1 there.
#pragma once

namespace orvane::platform {

// How a listener's local address takes connections to 127.0.0.1, best first.
// The system hands each connection to the most specific listener: one bound
// to the address itself before a wildcard (it looks for an exact match
// first), and among equally specific ones an IPv4 socket before an IPv6 one
// (it prefers the connection's own family). So when several listen, the best
// of them is the one that serves 127.0.0.1, and the only one to call the
// port's owner. Listeners on any other address (127.0.0.2, ::1, a LAN
// address) never get those connections and have no rank at all.
enum class LoopbackRank {
  exact_ipv4,       // 127.0.0.1
  exact_mapped,     // ::ffff:127.0.0.1, an IPv6 socket bound to the IPv4 address
  wildcard_ipv4,    // 0.0.0.0
  wildcard_mapped,  // ::ffff:0.0.0.0
  wildcard_ipv6,    // ::, an IPv6 socket that takes IPv4 too (the system's default)
};

}  // namespace orvane::platform
