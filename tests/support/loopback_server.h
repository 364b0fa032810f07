// A TCP server on an ephemeral loopback port. For every connection it reads
// the request once, records it, and then hands the socket to a behaviour
// chosen by the test. Connections stay open until the server goes.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvane::test {

class LoopbackServer {
 public:
  using Behaviour = std::function<void(int socket)>;

  // Listens on 127.0.0.1, or on ::1 only when `family` is AF_INET6, at
  // `port` or else an ephemeral port.
  explicit LoopbackServer(Behaviour behaviour, int family = AF_INET, std::uint16_t port = 0);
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
  int listener_ = -1;
  mutable std::mutex mutex_;
  std::string received_;
  std::vector<int> connections_;
  std::thread acceptor_;
};

// A behaviour: an HTTP 200 reply in one write.
void reply_healthy(int socket);

// Writes all of `text` to `socket`, ignoring errors.
void send_text(int socket, std::string_view text);

// Blocks until the peer has closed its side of `socket` (or 5 s have passed).
void wait_for_peer_close(int socket);

}  // namespace orvane::test
