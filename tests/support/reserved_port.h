// A loopback port of one test's own, so that tests which run an Engine and
// the Shell's probes need not take turns on the Engine's fixed port.
#pragma once

#include <cstdint>

namespace orvane::test {

// Holds a socket bound to 127.0.0.1 on a port the system picked, without
// listening: connecting to it is refused, as to a free port, and the system
// hands the port to no one else while the reservation lives. Listeners that
// set SO_REUSEADDR (a Node server, LoopbackServer) can still listen on it.
class ReservedPort {
 public:
  ReservedPort();
  ~ReservedPort();
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace orvane::test
