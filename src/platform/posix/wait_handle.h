// What a WaitHandle holds on POSIX systems, for the platform code that makes them.
#pragma once

#include "platform/posix/unique_fd.h"
#include "platform/wait.h"

namespace orvane::platform {

// A descriptor that reads as ready once its event has happened (a pidfd, an eventfd).
struct WaitHandle::Native {
  posix::UniqueFd fd;
};

namespace posix {

// A handle on a copy of `fd`, which the caller keeps; empty when `fd` is -1 or cannot be copied.
WaitHandle wait_handle_for(int fd);

}  // namespace posix
}  // namespace orvane::platform
