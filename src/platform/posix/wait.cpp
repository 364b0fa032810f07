/*
 * Blocks a thread until a descriptor is ready or a time limit passes. A non-empty handle owns a
 * duplicate descriptor, so it outlives its source. Waiting reads nothing: after wake(), an event's
 * handles stay ready until clear().
 */
#include "platform/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/posix/unique_fd.h"
#include "platform/posix/wait_handle.h"

namespace orvane::platform {

// Defined here, where Native is complete, as the unique_ptr needs to delete it.
WaitHandle::WaitHandle() = default;
WaitHandle::WaitHandle(std::unique_ptr<Native> native) : native_(std::move(native)) {}
WaitHandle::WaitHandle(WaitHandle&&) noexcept = default;
WaitHandle& WaitHandle::operator=(WaitHandle&&) noexcept = default;
WaitHandle::~WaitHandle() = default;

namespace posix {

WaitHandle wait_handle_for(int fd) {
  if (fd < 0) return WaitHandle();
  // A copy numbered 3 or above cannot take the place of a closed standard stream.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return WaitHandle();
  auto native = std::make_unique<WaitHandle::Native>();
  native->fd.reset(copy);
  return WaitHandle(std::move(native));
}

}  // namespace posix

bool wait_for_any(std::span<const WaitHandle> handles, std::chrono::milliseconds timeout) {
  std::vector<pollfd> entries;
  for (const auto& handle : handles) {
    // Empty handles are skipped; with none left, poll just sleeps out the limit.
    if (handle.native() != nullptr)
      entries.push_back({.fd = handle.native()->fd.get(), .events = POLLIN, .revents = 0});
  }
  // poll() restarts its whole time limit after a signal: the deadline keeps the limit.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already past gives 0, a single check; a negative value would make poll wait
    // forever.
    const int ready = ::poll(entries.data(), entries.size(), static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// An eventfd: readable while its counter is above zero.
struct WakeEvent::Native {
  posix::UniqueFd fd;
};

WakeEvent::WakeEvent() : native_(std::make_unique<Native>()) {
  native_->fd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

WakeEvent::~WakeEvent() = default;

void WakeEvent::wake() {
  const std::uint64_t one = 1;
  if (native_->fd.valid()) (void)!::write(native_->fd.get(), &one, sizeof one);
}

// One read resets the counter to zero, however many wakes came before; with none, the non-blocking
// read returns at once.
void WakeEvent::clear() {
  std::uint64_t count = 0;
  if (native_->fd.valid()) (void)!::read(native_->fd.get(), &count, sizeof count);
}

WaitHandle WakeEvent::handle() const { return posix::wait_handle_for(native_->fd.get()); }

}  // namespace orvane::platform
