/*
 * Implements the server's socket calls on plain descriptors. listen_on() makes the listener that
 * accept_next() blocks on; wake_acceptor() ends that wait from another thread, and
 * release_listener() then closes the descriptor. A failed bind or listen throws, while accepting,
 * receiving and sending report failure in the return value.
 */
#include "support/loopback_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace orvane::test::loopback_socket {
namespace {

void bind_to(int listener, LoopbackFamily family, std::uint16_t port) {
  int bound = -1;
  if (family == LoopbackFamily::ipv6_only) {
    // The option has to be set before bind; with it, the socket takes no IPv4 clients through
    // mapped addresses.
    const int yes = 1;
    ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    sockaddr_in6 address{.sin6_family = AF_INET6,
                         .sin6_port = htons(port),
                         .sin6_flowinfo = 0,
                         .sin6_addr = in6addr_loopback,
                         .sin6_scope_id = 0};
    bound = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{
        .sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
    bound = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (bound != 0) throw std::runtime_error("bind");
}

// Asks the kernel for the port, since a bind to port 0 leaves the choice to it: 0 goes in, and
// 40001, say, comes out for listen_on() to write back.
std::uint16_t bound_port(int listener) {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
  return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                           : reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

}  // namespace

Socket listen_on(LoopbackFamily family, std::uint16_t& port) {
  const int listener = ::socket(family == LoopbackFamily::ipv6_only ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;  // a fixed port may still have connections in TIME_WAIT
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  bind_to(listener, family, port);
  if (::listen(listener, 16) != 0) throw std::runtime_error("listen");
  port = bound_port(listener);
  return listener;
}

std::optional<Socket> accept_next(Socket listener) {
  const int connection = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return std::nullopt;
  return connection;
}

// The shutdown makes a blocked accept4 fail, yet the descriptor number stays taken until
// release_listener().
void wake_acceptor(Socket listener) { ::shutdown(static_cast<int>(listener), SHUT_RDWR); }

void release_listener(Socket listener) { ::close(static_cast<int>(listener)); }

bool readable_within(Socket socket, int milliseconds) {
  pollfd entry{.fd = static_cast<int>(socket), .events = POLLIN, .revents = 0};
  // A hang-up or an error also counts, as poll reports those unasked; the receive that follows
  // then returns at once.
  return ::poll(&entry, 1, milliseconds) > 0;
}

std::ptrdiff_t receive(Socket socket, char* buffer, std::size_t size) {
  return ::recv(static_cast<int>(socket), buffer, size, 0);
}

std::ptrdiff_t send_some(Socket socket, std::string_view data) {
  // Without MSG_NOSIGNAL, sending to a peer that has gone would raise SIGPIPE, which ends the test
  // process by default.
  return ::send(static_cast<int>(socket), data.data(), data.size(), MSG_NOSIGNAL);
}

void shut_down(Socket socket) { ::shutdown(static_cast<int>(socket), SHUT_RDWR); }

void close(Socket socket) { ::close(static_cast<int>(socket)); }

}  // namespace orvane::test::loopback_socket
