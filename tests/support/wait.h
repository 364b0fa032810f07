// Waiting on a condition with a deadline, instead of sleeping and hoping.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

namespace orvane::test {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `deadline` has passed (real time);
// gives the last answer.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s);

// Waits up to `deadline` for our child `pid` to end and reaps it; `status`
// keeps its wait status, so a child already reaped is not waited for again.
std::optional<int> wait_for_child(pid_t pid, std::optional<int>& status, std::chrono::milliseconds deadline);

}  // namespace orvane::test
