#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

// A TCP socket of this process on an ephemeral port of 127.0.0.1 or ::,
// listening or only bound; a listening one can also take a connection from this process.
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
      // The wildcard: it takes connections to 127.0.0.1 too, where ::1 takes none.
      auto& address = reinterpret_cast<sockaddr_in6&>(storage);
      address.sin6_family = AF_INET6;
      address.sin6_addr = in6addr_any;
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

// A test child that listens on `address` at `port` (0: a free one), sharing
// the port with the others; killed at the end.
class Listener {
 public:
  Listener(const std::string& address, std::uint16_t port) {
    const auto port_file = temp_.path() / "port";
    auto child = spawn_process({ORVANE_TEST_CHILD, {"listen", std::to_string(port), port_file.string(), address}, {}});
    if (!child) {
      ADD_FAILURE() << child.error().describe();
      return;
    }
    child_.emplace(std::move(*child));
    if (test::wait_until([&] { return std::filesystem::exists(port_file) || child_->try_exit_code(); }) &&
        std::filesystem::exists(port_file))
      port_ = static_cast<std::uint16_t>(std::stoi(test::read_file(port_file)));
  }
  ~Listener() { stop(); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool listening() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  std::uint32_t pid() const { return child_ ? child_->pid() : 0; }
  void stop() {
    if (!child_ || child_->try_exit_code()) return;
    ::kill(static_cast<pid_t>(child_->pid()), SIGKILL);
    (void)child_->wait();
  }

 private:
  const test::TempDir temp_;
  std::optional<ChildProcess> child_;
  std::uint16_t port_ = 0;
};

// Listeners on other addresses never get connections to 127.0.0.1, whatever
// their pid; the one that does is found beside them.
TEST(PlatformPortOwner, ListenersOnOtherAddressesAreNeverTheOwner) {
  for (const char* address : {"127.0.0.2", "::1", "::ffff:127.0.0.2"}) {
    SCOPED_TRACE(address);
    Listener stranger(address, 0);
    ASSERT_TRUE(stranger.listening());
    EXPECT_EQ(listening_process(stranger.port()), std::nullopt);
    Listener engine("127.0.0.1", stranger.port());
    ASSERT_TRUE(engine.listening());
    EXPECT_EQ(listening_process(stranger.port()), engine.pid());
  }
}

// The listeners, most specific first: the order in which the system hands
// them connections to 127.0.0.1.
const char* const LISTENERS_BEST_FIRST[] = {"127.0.0.1", "::ffff:127.0.0.1", "0.0.0.0", "::ffff:0.0.0.0", "::"};

TEST(PlatformPortOwner, TheMostSpecificListenerIsTheOwnerWhateverItsPid) {
  // Started worst first, so the lowest pid belongs to the least specific one.
  std::vector<std::unique_ptr<Listener>> listeners(std::size(LISTENERS_BEST_FIRST));
  std::uint16_t port = 0;
  for (std::size_t rank = listeners.size(); rank-- > 0;) {
    listeners[rank] = std::make_unique<Listener>(LISTENERS_BEST_FIRST[rank], port);
    ASSERT_TRUE(listeners[rank]->listening()) << LISTENERS_BEST_FIRST[rank];
    port = listeners[rank]->port();
  }
  for (std::size_t rank = 0; rank < listeners.size(); ++rank) {
    SCOPED_TRACE(LISTENERS_BEST_FIRST[rank]);
    EXPECT_EQ(listening_process(port), listeners[rank]->pid());
    listeners[rank]->stop();
  }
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
    if (!listener.usable() && family == AF_INET6) continue;  // no IPv6 on this machine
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
