// The one shared record of the managed Engine.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/process.h"

namespace orvane {

struct EngineState {
  // Guards `child` only. Held for short, non-blocking sections; never nested.
  std::mutex lock;
  // The Engine we started and supervise, or empty. Replacing or emptying it
  // releases the old child, which keeps running.
  std::optional<platform::ChildProcess> child;
  // Set once, when the user quits; the engine monitor ends when it sees it.
  std::atomic<bool> shutting_down{false};
};

}  // namespace orvane
