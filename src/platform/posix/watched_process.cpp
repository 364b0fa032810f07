#include "platform/watched_process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/posix/system_error.h"
#include "platform/posix/unique_fd.h"

namespace orvane::platform {

// A pidfd refers to the process itself, never to its number, so a reused
// pid cannot redirect it.
struct WatchedProcess::Native {
  posix::UniqueFd pidfd;
};

WatchedProcess::WatchedProcess(std::uint32_t pid, std::unique_ptr<Native> native)
    : pid_(pid), native_(std::move(native)) {}

WatchedProcess::WatchedProcess(WatchedProcess&&) noexcept = default;

WatchedProcess& WatchedProcess::operator=(WatchedProcess&&) noexcept = default;

WatchedProcess::~WatchedProcess() = default;

std::uint32_t WatchedProcess::pid() const { return pid_; }

// A pidfd reads as ready once the process has ended, whether or not anyone
// has reaped it yet. Only its parent could learn the exit code, and that is
// not us: the end comes without one.
std::optional<ProcessEnd> WatchedProcess::try_end() {
  if (!native_) return std::nullopt;
  pollfd entry{.fd = native_->pidfd.get(), .events = POLLIN, .revents = 0};
  if (::poll(&entry, 1, 0) != 1 || (entry.revents & (POLLIN | POLLHUP)) == 0) return std::nullopt;
  return ProcessEnd{};
}

Result<WatchedProcess> watch_process(std::uint32_t pid) {
  const std::string operation = "watch process " + std::to_string(pid);
  if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max()))
    return posix::system_error(operation, EINVAL);
  // Called through syscall(): C libraries before glibc 2.36 have no wrapper.
  // The descriptor is close-on-exec from the start.
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  if (fd < 0) {
    const int code = errno;
    return posix::system_error(operation, code);
  }
  auto native = std::make_unique<WatchedProcess::Native>();
  native->pidfd.reset(static_cast<int>(fd));
  return WatchedProcess(pid, std::move(native));
}

}  // namespace orvane::platform
