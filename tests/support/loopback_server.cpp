/*
 * Serves test connections one at a time on a thread of its own. serve() accepts a connection,
 * records its first bytes and runs the behaviour on it before it accepts the next. The test thread
 * reads the records under the same mutex, and the destructor ends the loop before it closes a
 * socket.
 */
#include "support/loopback_server.h"

#include "support/loopback_socket.h"

namespace orvane::test {

LoopbackServer::LoopbackServer(Behaviour behaviour, LoopbackFamily family, std::uint16_t port)
    : behaviour_(std::move(behaviour)),
      port_(port),
      listener_(loopback_socket::listen_on(family, port_)),
      acceptor_([this] { serve(); }) {}

LoopbackServer::~LoopbackServer() {
  // The listener is woken first and released only after the join, so its number cannot be reused
  // while serve() may still accept on it.
  loopback_socket::wake_acceptor(listener_);
  acceptor_.join();
  loopback_socket::release_listener(listener_);
  for (const Socket connection : connections_) loopback_socket::close(connection);
}

std::string LoopbackServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t LoopbackServer::accepted() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

void LoopbackServer::serve() {
  while (const auto connection = loopback_socket::accept_next(listener_)) {
    {
      std::lock_guard lock(mutex_);
      connections_.push_back(*connection);
    }
    char buffer[4096];
    // A client that stays silent for 2 s still gets the behaviour, with nothing recorded.
    if (loopback_socket::readable_within(*connection, 2000)) {
      const auto received = loopback_socket::receive(*connection, buffer, sizeof buffer);
      std::lock_guard lock(mutex_);
      if (received > 0) received_.append(buffer, static_cast<std::size_t>(received));
    }
    // Runs outside the lock, so received() and accepted() still answer while a behaviour blocks.
    behaviour_(*connection);
  }
}

void reply_healthy(Socket socket) {
  send_text(socket, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

void never_answer(Socket) {}

void shut_down(Socket socket) { loopback_socket::shut_down(socket); }

void send_text(Socket socket, std::string_view text) {
  while (!text.empty()) {
    // One send may take only part of the text; the rest goes round again.
    const auto sent = loopback_socket::send_some(socket, text);
    if (sent <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void wait_for_peer_close(Socket socket) {
  char buffer[256];
  while (loopback_socket::readable_within(socket, 5000) && loopback_socket::receive(socket, buffer, sizeof buffer) > 0) {
  }
}

std::uint16_t closed_port() {
  std::uint16_t port = 0;
  {
    const LoopbackServer server(never_answer);
    port = server.port();
  }
  return port;
}

}  // namespace orvane::test
