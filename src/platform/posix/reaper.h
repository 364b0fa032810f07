// Collecting the exit status of children that nobody waits for any more.
#pragma once

#include <sys/types.h>

#include <functional>

namespace orvane::platform::posix {

// Blocks until our child `pid` has ended, and collects it.
void wait_for_end(pid_t pid);

// Waits for `pid` on a small detached thread, so that the child, once it
// ends, leaves no zombie and nobody blocks on it meanwhile; `then` runs on
// that thread once the child is reaped.
void reap_in_background(pid_t pid, std::function<void()> then = {});

}  // namespace orvane::platform::posix
