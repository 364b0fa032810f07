// Reaping a child process of the test with a deadline (POSIX).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace orvane::test {

// Waits up to `deadline` for our child `pid` to end and reaps it; `status`
// keeps its wait status, so a child already reaped is not waited for again.
std::optional<int> wait_for_child(pid_t pid, std::optional<int>& status, std::chrono::milliseconds deadline);

}  // namespace orvane::test
