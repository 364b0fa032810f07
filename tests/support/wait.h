// Waiting on a condition with a deadline, instead of sleeping and hoping.
#pragma once

#include <chrono>
#include <functional>

namespace orvane::test {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `deadline` has passed (real time);
// gives the last answer.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s);

}  // namespace orvane::test
