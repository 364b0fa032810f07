/*
 * Serves loopback connections one after another on a thread owned by the listener. The constructor
 * binds the socket, learns its port and starts the thread, which reads at most once from each
 * connection, stores the bytes under a lock and runs the behaviour. Destruction closes the
 * listening socket to end the accept loop, joins the thread and then closes the connections.
 */
#include "win32/support/loopback_listener.h"

#include <stdexcept>

namespace orvane::test {
namespace {

void start_winsock() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup");
}

SOCKET listen_on_ephemeral_port(std::uint16_t& port) {
  start_winsock();
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The port is left at 0, so bind picks a free one and getsockname reads it back into the same
  // structure.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("listen on 127.0.0.1");
  port = ::ntohs(address.sin_port);
  return listener;
}

bool readable_within(SOCKET socket, long milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval timeout{milliseconds / 1000, milliseconds % 1000 * 1000};
  return ::select(0, &readable, nullptr, nullptr, &timeout) > 0;
}

}  // namespace

LoopbackListener::LoopbackListener(Behaviour behaviour)
    : behaviour_(std::move(behaviour)), listener_(listen_on_ephemeral_port(port_)), acceptor_([this] { serve(); }) {}

LoopbackListener::~LoopbackListener() {
  ::closesocket(listener_);  // makes the blocked accept fail
  acceptor_.join();
  // Needs no lock, since the thread that fills the list has been joined.
  for (const SOCKET connection : connections_) ::closesocket(connection);
}

std::string LoopbackListener::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void LoopbackListener::serve() {
  for (;;) {
    const SOCKET connection = ::accept(listener_, nullptr, nullptr);
    if (connection == INVALID_SOCKET) return;
    {
      std::lock_guard lock(mutex_);
      connections_.push_back(connection);
    }
    char buffer[4096];
    if (readable_within(connection, 2000)) {
      const int received = ::recv(connection, buffer, sizeof buffer, 0);
      std::lock_guard lock(mutex_);
      if (received > 0) received_.append(buffer, static_cast<std::size_t>(received));
    }
    // Runs without the lock, so received() can be called meanwhile; the destructor waits until it
    // returns.
    behaviour_(connection);
  }
}

void send_text(SOCKET socket, std::string_view text) {
  while (!text.empty()) {
    // send may take only part of the text, so the loop goes on with the rest.
    const int sent = ::send(socket, text.data(), static_cast<int>(text.size()), 0);
    if (sent <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// A result of 0 from recv means that the peer has closed. The 5 s start anew after each piece of
// data.
void wait_for_peer_close(SOCKET socket) {
  char buffer[256];
  while (readable_within(socket, 5000) && ::recv(socket, buffer, sizeof buffer, 0) > 0) {
  }
}

std::uint16_t closed_port() {
  std::uint16_t port = 0;
  { const LoopbackListener listener([](SOCKET) {}); port = listener.port(); }
  return port;
}

}  // namespace orvane::test
