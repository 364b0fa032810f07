// A TCP server on an ephemeral loopback port. For every connection it reads
// the request once, records it, and then hands the socket to a behaviour
// chosen by the test. Connections stay open until the server goes.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvane::test {

// A socket of the OS, as a number: a descriptor on Linux, a SOCKET on Windows.
using Socket = std::intptr_t;

// Where a server listens: 127.0.0.1, or ::1 with a socket that takes IPv6 only.
enum class LoopbackFamily { ipv4, ipv6_only };

class LoopbackServer {
 public:
  using Behaviour = std::function<void(Socket socket)>;

  // Listens on `family`'s loopback address at `port`, or else an ephemeral port.
  explicit LoopbackServer(Behaviour behaviour, LoopbackFamily family = LoopbackFamily::ipv4, std::uint16_t port = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  // What the first read of every connection brought, in order.
  std::string received() const;
  // How many connections were accepted.
  std::size_t accepted() const;

 private:
  void serve();

  Behaviour behaviour_;
  std::uint16_t port_ = 0;  // set while listener_ is made, so declared before it
  Socket listener_;
  mutable std::mutex mutex_;
  std::string received_;
  std::vector<Socket> connections_;
  std::thread acceptor_;
};

// A behaviour: an HTTP 200 reply in one write.
void reply_healthy(Socket socket);

// A behaviour: the connection is held open and never answered, as by a hung server.
void never_answer(Socket socket);

// A behaviour: both directions are shut down at once, as by a server that closes.
void shut_down(Socket socket);

// Writes all of `text` to `socket`, ignoring errors.
void send_text(Socket socket, std::string_view text);

// Blocks until the peer has closed its side of `socket` (or 5 s have passed).
void wait_for_peer_close(Socket socket);

// A port of 127.0.0.1 that nothing listens on: a server's, taken after it closed.
std::uint16_t closed_port();

}  // namespace orvane::test
