#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "platform/socket.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto CONNECT_LIMIT = 5000ms;

// A socket descriptor that the test owns.
class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~Socket() { close(); }
  int fd() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A socket bound to an ephemeral port of 127.0.0.1 with plain BSD calls. Not
// listening, it holds the port so that a connection to it is refused.
class Listener {
 public:
  explicit Listener(bool listening) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    EXPECT_EQ(::bind(socket_.fd(), raw, length), 0);
    if (listening) {
      EXPECT_EQ(::listen(socket_.fd(), 8), 0);
    }
    EXPECT_EQ(::getsockname(socket_.fd(), raw, &length), 0);
    port_ = ntohs(address.sin_port);
  }

  std::uint16_t port() const { return port_; }

  // The next incoming connection, with a deadline so that a fault cannot hang
  // the test; its receives time out after 10 s for the same reason.
  Socket accept_one() {
    pollfd entry{.fd = socket_.fd(), .events = POLLIN, .revents = 0};
    if (::poll(&entry, 1, 10000) != 1) return Socket();
    Socket peer(::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    const timeval limit{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(peer.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return peer;
  }

 private:
  Socket socket_;
  std::uint16_t port_ = 0;
};

void send_raw(const Socket& peer, std::string_view text) {
  ASSERT_EQ(::send(peer.fd(), text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

std::string receive_raw(const Socket& peer) {
  std::array<char, 256> buffer{};
  const ssize_t count = ::recv(peer.fd(), buffer.data(), buffer.size(), 0);
  return count < 0 ? "<error>" : std::string(buffer.data(), static_cast<std::size_t>(count));
}

std::optional<std::string> receive_text(TcpConnection& connection) {
  std::array<char, 1024> buffer{};
  const auto count = connection.receive_once(buffer);
  if (!count) return std::nullopt;
  return std::string(buffer.data(), *count);
}

// An established connection and the test's end of it. Receives time out after
// 10 s, so that a receive waiting for more than it should fails instead of hanging.
struct Connected {
  Connected() {
    if (connection) connection->set_receive_timeout(10s);
  }
  Listener listener{true};
  std::optional<TcpConnection> connection = TcpConnection::connect_loopback(listener.port(), CONNECT_LIMIT);
  Socket peer = listener.accept_one();
};

TEST(PlatformSocket, CarriesBytesBothWaysOnAnAcceptedConnection) {
  Connected link;
  ASSERT_TRUE(link.connection.has_value());
  ASSERT_GE(link.peer.fd(), 0);
  EXPECT_TRUE(link.connection->send_all("hello"));
  EXPECT_EQ(receive_raw(link.peer), "hello");
  send_raw(link.peer, "world");
  EXPECT_EQ(receive_text(*link.connection), "world");
}

TEST(PlatformSocket, RefusedConnectionGivesNothingWithoutWaitingForTheLimit) {
  Listener bound_only(false);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(TcpConnection::connect_loopback(bound_only.port(), 20s).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(PlatformSocket, ReceiveOnceReturnsOneChunkWithoutWaitingForMore) {
  Connected link;
  ASSERT_TRUE(link.connection.has_value());
  send_raw(link.peer, "first");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(receive_text(*link.connection), "first");
  // Far below the 10 s receive limit: it did not wait for a second chunk.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  send_raw(link.peer, "second");
  EXPECT_EQ(receive_text(*link.connection), "second");
}

TEST(PlatformSocket, PeerCloseReadsAsZeroBytes) {
  Connected link;
  ASSERT_TRUE(link.connection.has_value());
  link.peer.close();
  EXPECT_EQ(receive_text(*link.connection), "");
}

TEST(PlatformSocket, ReceiveTimeOutGivesNothingAndLeavesTheConnectionUsable) {
  Connected link;
  ASSERT_TRUE(link.connection.has_value());
  ASSERT_TRUE(link.connection->set_receive_timeout(50ms));
  EXPECT_EQ(receive_text(*link.connection), std::nullopt);
  send_raw(link.peer, "late");
  ASSERT_TRUE(link.connection->set_receive_timeout(10s));
  EXPECT_EQ(receive_text(*link.connection), "late");
}

TEST(PlatformSocket, SendTimeOutGivesFalseWhenThePeerNeverReads) {
  Connected link;
  ASSERT_TRUE(link.connection.has_value());
  ASSERT_TRUE(link.connection->set_send_timeout(100ms));
  const std::string chunk(1 << 20, 'x');
  bool sent = true;
  // Both kernel buffers fill up after a few MiB; the bound only stops a runaway loop.
  for (int round = 0; round < 512 && sent; ++round) sent = link.connection->send_all(chunk);
  EXPECT_FALSE(sent);
}

// Restores whatever SIGPIPE handling the test runner had.
class DefaultSigpipe {
 public:
  DefaultSigpipe() : previous_(std::signal(SIGPIPE, SIG_DFL)) {}
  ~DefaultSigpipe() { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int);
};

TEST(PlatformSocket, SendToAClosedPeerFailsWithoutKillingTheProcess) {
  // With the default action a SIGPIPE would end this test binary.
  const DefaultSigpipe default_action;
  Connected link;
  ASSERT_TRUE(link.connection.has_value());
  link.peer.close();
  // The first send after the close may still be accepted; the peer's reset fails a later one.
  EXPECT_TRUE(test::wait_until([&] { return !link.connection->send_all("data"); }));
}

TEST(PlatformSocket, MovedConnectionKeepsItsSocketAndAssignmentClosesTheOldOne) {
  Connected first;
  Connected second;
  ASSERT_TRUE(first.connection.has_value() && second.connection.has_value());
  TcpConnection moved = std::move(*first.connection);
  first.connection.reset();  // the moved-from object must not close the socket
  EXPECT_TRUE(moved.send_all("still open"));
  EXPECT_EQ(receive_raw(first.peer), "still open");
  moved = std::move(*second.connection);
  EXPECT_EQ(receive_raw(first.peer), "");  // the socket it held before was closed
  EXPECT_TRUE(moved.send_all("second"));
  EXPECT_EQ(receive_raw(second.peer), "second");
}

TEST(PlatformSocket, DestructionClosesTheConnection) {
  Connected link;
  ASSERT_TRUE(link.connection.has_value());
  link.connection.reset();
  EXPECT_EQ(receive_raw(link.peer), "");
}

}  // namespace
}  // namespace orvane::platform
