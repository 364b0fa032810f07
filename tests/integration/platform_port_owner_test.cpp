#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

// A TCP socket of this process on an ephemeral loopback port, listening or
// only bound; a listening one can also take a connection from this process.
class OwnSocket {
 public:
  OwnSocket(int family, bool listening) : family_(family), fd_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    length_ = bind_address(family, address_);
    auto* address = reinterpret_cast<sockaddr*>(&address_);
    usable_ = fd_ >= 0 && ::bind(fd_, address, length_) == 0 && (!listening || ::listen(fd_, 4) == 0) &&
              ::getsockname(fd_, address, &length_) == 0;
  }
  ~OwnSocket() {
    for (const int fd : {fd_, client_, accepted_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  OwnSocket(const OwnSocket&) = delete;
  OwnSocket& operator=(const OwnSocket&) = delete;

  bool usable() const { return usable_; }
  std::uint16_t port() const {
    return ntohs(family_ == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(address_).sin6_port
                                     : reinterpret_cast<const sockaddr_in&>(address_).sin_port);
  }
  // Closes the listening socket only; an accepted connection stays open.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Connects to itself, leaving an established connection on its port.
  bool connect_client() {
    client_ = ::socket(family_, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(client_, reinterpret_cast<const sockaddr*>(&address_), length_) != 0) return false;
    accepted_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return accepted_ >= 0;
  }

 private:
  static socklen_t bind_address(int family, sockaddr_storage& storage) {
    if (family == AF_INET6) {
      auto& address = reinterpret_cast<sockaddr_in6&>(storage);
      address.sin6_family = AF_INET6;
      address.sin6_addr = in6addr_loopback;
      return sizeof address;
    }
    auto& address = reinterpret_cast<sockaddr_in&>(storage);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sizeof address;
  }

  int family_;
  int fd_;
  int client_ = -1;
  int accepted_ = -1;
  sockaddr_storage address_{};
  socklen_t length_ = 0;
  bool usable_ = false;
};

// Kills a still running child however the test ends: it sleeps in a session of
// its own and would outlive the test run. A reaped child is left alone, as its
// pid may already belong to another process.
struct KillAtEnd {
  ChildProcess& child;
  ~KillAtEnd() {
    if (!child.try_exit_code()) ::kill(static_cast<pid_t>(child.pid()), SIGKILL);
  }
};

TEST(PlatformPortOwner, FindsTheChildProcessThatListens) {
  const test::TempDir temp;
  const auto port_file = temp.path() / "port";
  auto child = spawn_process({ORVANE_TEST_CHILD, {"listen", "0", port_file.string()}, {}});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  const KillAtEnd cleanup{*child};
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(port_file); }));
  const auto port = static_cast<std::uint16_t>(std::stoi(test::read_file(port_file)));
  EXPECT_EQ(listening_process(port), child->pid());
  ::kill(static_cast<pid_t>(child->pid()), SIGKILL);
  EXPECT_EQ(child->wait().value(), 128 + SIGKILL);
  EXPECT_EQ(listening_process(port), std::nullopt);
}

TEST(PlatformPortOwner, ABoundSocketThatDoesNotListenHasNoOwner) {
  const OwnSocket bound_only(AF_INET, false);
  ASSERT_TRUE(bound_only.usable());
  EXPECT_EQ(listening_process(bound_only.port()), std::nullopt);
}

TEST(PlatformPortOwner, FindsThisProcessForItsOwnListenersAndNotForTheirConnections) {
  for (const int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family == AF_INET ? "IPv4" : "IPv6");
    OwnSocket listener(family, true);
    if (!listener.usable() && family == AF_INET6) continue;  // no IPv6 loopback on this machine
    ASSERT_TRUE(listener.usable());
    EXPECT_EQ(listening_process(listener.port()), static_cast<std::uint32_t>(::getpid()));
    // The accepted socket keeps using the port, but only a listener counts.
    ASSERT_TRUE(listener.connect_client());
    listener.close();
    EXPECT_EQ(listening_process(listener.port()), std::nullopt);
  }
}

}  // namespace
}  // namespace orvane::platform
