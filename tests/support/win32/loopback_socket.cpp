/*
 * Implements the loopback test sockets on Winsock. listen_on starts Winsock on first use and hands
 * back a bound, listening socket; accept_next turns that into connections for the reading and
 * sending functions. Failing to listen throws, while accepting, receiving and sending report
 * failure through their return values.
 */
#include "support/loopback_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

namespace orvane::test::loopback_socket {
namespace {

// The static initializer runs once, even with several threads, and its result is kept: after a
// failed start each later call throws too.
void start_winsock() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup");
}

SOCKET native(Socket socket) { return static_cast<SOCKET>(socket); }

bool bind_to(SOCKET listener, LoopbackFamily family, std::uint16_t port) {
  if (family == LoopbackFamily::ipv6_only) {
    // This option has to be set before the bind.
    const DWORD yes = 1;
    ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = ::htons(port);
    address.sin6_addr = in6addr_loopback;
    return ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ::htons(port);
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  return ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

Socket listen_on(LoopbackFamily family, std::uint16_t& port) {
  start_winsock();
  const SOCKET listener = ::socket(family == LoopbackFamily::ipv6_only ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_storage bound{};
  int length = sizeof bound;
  if (listener == INVALID_SOCKET || !bind_to(listener, family, port) || ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
    throw std::runtime_error("listen on the loopback address");
  // With port 0 the system picks a free port, so the number is read back from the bound address
  // for the caller.
  port = ::ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  return static_cast<Socket>(listener);
}

std::optional<Socket> accept_next(Socket listener) {
  const SOCKET connection = ::accept(native(listener), nullptr, nullptr);
  // An empty result stands for any failure of accept, including a listener closed by
  // wake_acceptor.
  if (connection == INVALID_SOCKET) return std::nullopt;
  return static_cast<Socket>(connection);
}

// Closing is what makes a blocked accept fail here; nothing is left to release.
void wake_acceptor(Socket listener) { ::closesocket(native(listener)); }

void release_listener(Socket) {}

bool readable_within(Socket socket, int milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(native(socket), &readable);
  // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
  timeval timeout{milliseconds / 1000, milliseconds % 1000 * 1000};
  // Winsock ignores the first argument. A timeout (0) and an error both give false; a connection
  // closed by the peer counts as readable.
  return ::select(0, &readable, nullptr, nullptr, &timeout) > 0;
}

// Gives 0 once the peer has closed its side in an orderly way, and a negative value on error.
std::ptrdiff_t receive(Socket socket, char* buffer, std::size_t size) {
  return ::recv(native(socket), buffer, static_cast<int>(size), 0);
}

std::ptrdiff_t send_some(Socket socket, std::string_view data) {
  return ::send(native(socket), data.data(), static_cast<int>(data.size()), 0);
}

void shut_down(Socket socket) { ::shutdown(native(socket), SD_BOTH); }

void close(Socket socket) { ::closesocket(native(socket)); }

}  // namespace orvane::test::loopback_socket
