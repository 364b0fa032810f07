#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace orvane::platform {
namespace {

using std::chrono::milliseconds;

constexpr std::intptr_t NO_SOCKET = -1;

int descriptor(std::intptr_t socket) { return static_cast<int>(socket); }

// Real time, not platform::clock(): the kernel's connect runs in real time.
bool wait_writable(int fd, milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::ceil<milliseconds>(give_up - std::chrono::steady_clock::now());
    const auto timeout = static_cast<int>(std::clamp<milliseconds::rep>(left.count(), 0, INT_MAX));
    pollfd entry{.fd = fd, .events = POLLOUT, .revents = 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool connection_established(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool connect_within(int fd, std::uint16_t port, milliseconds limit) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  // EINTR leaves a non-blocking connect running just like EINPROGRESS.
  if (errno != EINPROGRESS && errno != EINTR) return false;
  return wait_writable(fd, limit) && connection_established(fd);
}

bool make_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// A zero time-out means "wait forever" to the kernel, so the smallest limit is 1 ms.
bool set_timeout(int fd, int option, milliseconds limit) {
  const auto bounded = std::max(limit, milliseconds(1));
  timeval value{};
  value.tv_sec = static_cast<time_t>(bounded.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>(bounded.count() % 1000 * 1000);
  return ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) == 0;
}

}  // namespace

std::optional<TcpConnection> TcpConnection::connect_loopback(std::uint16_t port, milliseconds limit) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  TcpConnection connection(fd);
  if (!connect_within(fd, port, limit) || !make_blocking(fd)) return std::nullopt;
  return connection;
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept : socket_(std::exchange(other.socket_, NO_SOCKET)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  if (this != &other) {
    if (socket_ != NO_SOCKET) ::close(descriptor(socket_));
    socket_ = std::exchange(other.socket_, NO_SOCKET);
  }
  return *this;
}

TcpConnection::~TcpConnection() {
  if (socket_ != NO_SOCKET) ::close(descriptor(socket_));
}

bool TcpConnection::set_send_timeout(milliseconds limit) {
  return set_timeout(descriptor(socket_), SO_SNDTIMEO, limit);
}

bool TcpConnection::set_receive_timeout(milliseconds limit) {
  return set_timeout(descriptor(socket_), SO_RCVTIMEO, limit);
}

bool TcpConnection::send_all(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL: a peer that has gone away gives EPIPE here instead of a
    // SIGPIPE that would end the whole process.
    const ssize_t sent = ::send(descriptor(socket_), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0)
      data.remove_prefix(static_cast<std::size_t>(sent));
    else if (sent == 0 || errno != EINTR)
      return false;  // EAGAIN here is the send time-out
  }
  return true;
}

std::optional<std::size_t> TcpConnection::receive_once(std::span<char> buffer) {
  // An empty buffer would read as "peer closed".
  if (buffer.empty()) return std::nullopt;
  for (;;) {
    const ssize_t received = ::recv(descriptor(socket_), buffer.data(), buffer.size(), 0);
    if (received >= 0) return static_cast<std::size_t>(received);
    if (errno != EINTR) return std::nullopt;  // EAGAIN here is the receive time-out
  }
}

}  // namespace orvane::platform
