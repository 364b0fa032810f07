#include "support/loopback_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace orvane::test {
namespace {

int listen_on_port(int family, std::uint16_t& port) {
  const int listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;  // a fixed port may still have connections in TIME_WAIT
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (family == AF_INET6) {
    const int yes = 1;
    ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    sockaddr_in6 address{.sin6_family = AF_INET6,
                         .sin6_port = htons(port),
                         .sin6_flowinfo = 0,
                         .sin6_addr = in6addr_loopback,
                         .sin6_scope_id = 0};
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind");
  } else {
    sockaddr_in address{
        .sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind");
  }
  if (::listen(listener, 16) != 0) throw std::runtime_error("listen");
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
  port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                  : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  return listener;
}

bool readable_within(int socket, int milliseconds) {
  pollfd entry{.fd = socket, .events = POLLIN, .revents = 0};
  return ::poll(&entry, 1, milliseconds) > 0;
}

}  // namespace

LoopbackServer::LoopbackServer(Behaviour behaviour, int family, std::uint16_t port)
    : behaviour_(std::move(behaviour)),
      port_(port),
      listener_(listen_on_port(family, port_)),
      acceptor_([this] { serve(); }) {}

LoopbackServer::~LoopbackServer() {
  ::shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
  acceptor_.join();
  ::close(listener_);
  for (int connection : connections_) ::close(connection);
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
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    {
      std::lock_guard lock(mutex_);
      connections_.push_back(connection);
    }
    char buffer[4096];
    if (readable_within(connection, 2000)) {
      const auto received = ::recv(connection, buffer, sizeof buffer, 0);
      std::lock_guard lock(mutex_);
      if (received > 0) received_.append(buffer, static_cast<std::size_t>(received));
    }
    behaviour_(connection);
  }
}

void reply_healthy(int socket) {
  send_text(socket, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

void send_text(int socket, std::string_view text) {
  while (!text.empty()) {
    const auto sent = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void wait_for_peer_close(int socket) {
  char buffer[256];
  while (readable_within(socket, 5000) && ::recv(socket, buffer, sizeof buffer, 0) > 0) {
  }
}

}  // namespace orvane::test
