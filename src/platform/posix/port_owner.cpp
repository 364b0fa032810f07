#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

#include "platform/posix/loopback_sockets.h"
#include "platform/posix/proc.h"
#include "platform/process.h"

namespace orvane::platform {
namespace {

using Inodes = std::set<unsigned long>;

// The sockets of the best rank present: the ones that get the connections.
// Several share it only when they share the port on purpose (SO_REUSEPORT).
Inodes best_listeners(const std::vector<posix::LoopbackSocket>& sockets) {
  const auto best =
      std::min_element(sockets.begin(), sockets.end(), [](const auto& a, const auto& b) { return a.rank < b.rank; });
  Inodes inodes;
  for (const auto& socket : sockets) {
    if (socket.rank == best->rank) inodes.insert(socket.inode);
  }
  return inodes;
}

// The inode of a descriptor link "socket:[INODE]"; nothing for any other link.
std::optional<unsigned long> socket_inode(std::string_view link) {
  constexpr std::string_view prefix = "socket:[";
  if (!link.starts_with(prefix) || !link.ends_with(']')) return std::nullopt;
  const auto digits = link.substr(prefix.size(), link.size() - prefix.size() - 1);
  unsigned long inode = 0;
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
  if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
  return inode;
}

// Processes may end while we look: every failure just means "not this one".
bool holds_any_socket(pid_t pid, const Inodes& inodes) {
  DIR* descriptors = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (descriptors == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(descriptors);
    if (entry == nullptr) break;
    char link[64];  // "socket:[" + 20 digits + "]" fits; longer links are no sockets
    const ssize_t length = ::readlinkat(::dirfd(descriptors), entry->d_name, link, sizeof link);
    if (length <= 0) continue;
    const auto inode = socket_inode(std::string_view(link, static_cast<std::size_t>(length)));
    found = inode && inodes.contains(*inode);
  }
  ::closedir(descriptors);
  return found;
}

}  // namespace

// Only the best listener's holder is the owner. Should it hide from us (or
// end while we look), a lesser listener is not named instead: it gets no
// connections to 127.0.0.1, so it is not what answers there. A socket that
// several processes hold (inherited across fork) goes to the lowest pid.
std::optional<std::uint32_t> listening_process(std::uint16_t port) {
  const auto sockets = posix::loopback_sockets(port);
  if (sockets.empty()) return std::nullopt;
  const Inodes inodes = best_listeners(sockets);
  for (const pid_t pid : posix::list_process_ids()) {
    if (holds_any_socket(pid, inodes)) return static_cast<std::uint32_t>(pid);
  }
  return std::nullopt;
}

}  // namespace orvane::platform
