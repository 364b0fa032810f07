// Service commands one after another, on one worker thread that exists only while there is work.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/thread.h"

namespace orvane {

// Runs submitted work one item at a time, in the order submitted, on one
// detached worker thread: the first submit into an idle queue starts it, and
// it ends when nothing is left. Work that waits last takes the place of a
// submit with its key that comes right after it; the item that runs has left the queue. The
// worker keeps what is queued alive and runs it even when the queue object is
// gone. Work must not throw.
class CommandQueue {
 public:
  // Runs `body` on a new detached thread; false when no thread could be made.
  using ThreadStarter = std::function<bool(std::function<void()>)>;

  explicit CommandQueue(ThreadStarter start_thread = platform::start_detached_thread);
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // Queues `work` under `key` and returns at once. True when it will run, or
  // when the work that waits last has `key` (which then runs instead); false
  // when no worker thread could be started, and nothing was queued.
  [[nodiscard]] bool submit(std::string key, std::function<void()> work);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace orvane
