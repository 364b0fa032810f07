#include "platform/socket.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace orvane::platform {
namespace {

using std::chrono::milliseconds;

constexpr std::intptr_t NO_SOCKET = static_cast<std::intptr_t>(INVALID_SOCKET);

SOCKET native(std::intptr_t socket) { return static_cast<SOCKET>(socket); }

// Once per process, from whichever thread comes first (a function-local
// static is initialised exactly once even under concurrent calls). Never
// cleaned up: other threads may be using sockets until the process ends.
bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// No handle inheritance: a child started meanwhile would otherwise hold the
// connection open for as long as it lives. Overlapped, because the send and
// receive time-outs only take effect on such sockets.
SOCKET open_socket() {
  return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

bool set_blocking(SOCKET socket, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  return ::ioctlsocket(socket, FIONBIO, &non_blocking) == 0;
}

// Windows reports a failed non-blocking connect in the exception set, not the write set.
bool wait_connected(SOCKET socket, milliseconds limit) {
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  const auto bounded = std::max(limit, milliseconds(0));
  timeval timeout{};
  timeout.tv_sec = static_cast<long>(std::min<milliseconds::rep>(bounded.count() / 1000, LONG_MAX));
  timeout.tv_usec = static_cast<long>(bounded.count() % 1000 * 1000);
  if (::select(0, nullptr, &writable, &failed, &timeout) <= 0) return false;
  int error = 0;
  int length = sizeof error;
  const bool queried = ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0;
  return FD_ISSET(socket, &writable) && queried && error == 0;
}

bool connect_within(SOCKET socket, std::uint16_t port, milliseconds limit) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ::htons(port);
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  return ::WSAGetLastError() == WSAEWOULDBLOCK && wait_connected(socket, limit);
}

// Windows takes the limit in milliseconds as a DWORD, and 0 means "wait forever".
bool set_timeout(SOCKET socket, int option, milliseconds limit) {
  const auto bounded = std::clamp<milliseconds::rep>(limit.count(), 1, INT_MAX);
  const DWORD value = static_cast<DWORD>(bounded);
  return ::setsockopt(socket, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

}  // namespace

std::optional<TcpConnection> TcpConnection::connect_loopback(std::uint16_t port, milliseconds limit) {
  if (!winsock_ready()) return std::nullopt;
  const SOCKET socket = open_socket();
  if (socket == INVALID_SOCKET) return std::nullopt;
  TcpConnection connection(static_cast<std::intptr_t>(socket));
  if (!set_blocking(socket, false) || !connect_within(socket, port, limit) || !set_blocking(socket, true))
    return std::nullopt;
  return connection;
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept : socket_(std::exchange(other.socket_, NO_SOCKET)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  if (this != &other) {
    if (socket_ != NO_SOCKET) ::closesocket(native(socket_));
    socket_ = std::exchange(other.socket_, NO_SOCKET);
  }
  return *this;
}

TcpConnection::~TcpConnection() {
  if (socket_ != NO_SOCKET) ::closesocket(native(socket_));
}

bool TcpConnection::set_send_timeout(milliseconds limit) { return set_timeout(native(socket_), SO_SNDTIMEO, limit); }

bool TcpConnection::set_receive_timeout(milliseconds limit) {
  return set_timeout(native(socket_), SO_RCVTIMEO, limit);
}

bool TcpConnection::send_all(std::string_view data) {
  // Windows has no SIGPIPE: a peer that went away only makes send fail.
  while (!data.empty()) {
    const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX));
    const int sent = ::send(native(socket_), data.data(), chunk, 0);
    if (sent <= 0) return false;  // WSAETIMEDOUT here is the send time-out
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<std::size_t> TcpConnection::receive_once(std::span<char> buffer) {
  // An empty buffer would read as "peer closed".
  if (buffer.empty()) return std::nullopt;
  const int size = static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX));
  const int received = ::recv(native(socket_), buffer.data(), size, 0);
  if (received == SOCKET_ERROR) return std::nullopt;  // WSAETIMEDOUT here is the receive time-out
  return static_cast<std::size_t>(received);
}

}  // namespace orvane::platform
