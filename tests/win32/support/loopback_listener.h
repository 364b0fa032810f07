// A TCP listener on an ephemeral port of 127.0.0.1, served by a thread of the
// test. For every connection it reads the request once, records it, and then
// hands the socket to a behaviour chosen by the test. Connections stay open
// until the listener goes.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvane::test {

class LoopbackListener {
 public:
  using Behaviour = std::function<void(SOCKET)>;

  explicit LoopbackListener(Behaviour behaviour);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t port() const { return port_; }
  // What the first read of every connection brought, in order.
  std::string received() const;

 private:
  void serve();

  Behaviour behaviour_;
  std::uint16_t port_ = 0;  // set while listener_ is made, so declared before it
  SOCKET listener_ = INVALID_SOCKET;
  mutable std::mutex mutex_;
  std::string received_;
  std::vector<SOCKET> connections_;
  std::thread acceptor_;
};

// Writes all of `text` to `socket`, ignoring errors.
void send_text(SOCKET socket, std::string_view text);

// Blocks until the peer has closed its side of `socket` (or 5 s have passed).
void wait_for_peer_close(SOCKET socket);

// A port of 127.0.0.1 that nothing listens on: a listener's, taken after it closed.
std::uint16_t closed_port();

}  // namespace orvane::test
