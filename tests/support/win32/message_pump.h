// Running the event-loop thread's message loop in a test until something has happened.
#pragma once

#include <chrono>
#include <functional>

namespace orvane::test {

using namespace std::chrono_literals;

// Dispatches this thread's messages until `condition` holds or `deadline`
// has passed (real time); gives the last answer.
bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s);

// Dispatches the messages already waiting for this thread, and returns.
void pump_waiting();

}  // namespace orvane::test
