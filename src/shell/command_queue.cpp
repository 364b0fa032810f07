#include "shell/command_queue.h"

#include <deque>
#include <mutex>
#include <optional>

namespace orvane {

struct CommandQueue::Shared {
  struct Item {
    std::string key;
    std::function<void()> work;
  };

  ThreadStarter start_thread;
  // Guards the two fields below; never held while work runs.
  std::mutex lock;
  std::deque<Item> waiting;
  // Whenever something waits, a worker runs or is about to.
  bool worker_running = false;

  // The next work for the worker, or nothing, which ends it. The flag falls
  // in the same locked section that finds the queue empty, so a submit either
  // lands before and is run by this worker, or comes after and starts another.
  std::optional<std::function<void()>> next_work() {
    const std::scoped_lock hold(lock);
    if (waiting.empty()) {
      worker_running = false;
      return std::nullopt;
    }
    auto work = std::move(waiting.front().work);
    waiting.pop_front();
    return work;
  }

  void drain() {
    while (auto work = next_work()) (*work)();
  }
};

CommandQueue::CommandQueue(ThreadStarter start_thread) : shared_(std::make_shared<Shared>()) {
  shared_->start_thread = std::move(start_thread);
}

bool CommandQueue::submit(std::string key, std::function<void()> work) {
  const std::scoped_lock hold(shared_->lock);
  // Only a repeat of the last is absorbed: an earlier one stands before other
  // work, and the commands must end in the state of the last one chosen.
  if (!shared_->waiting.empty() && shared_->waiting.back().key == key) return true;
  shared_->waiting.push_back({std::move(key), std::move(work)});
  if (shared_->worker_running) return true;
  // Started under the lock, so that no other submit can queue behind a worker
  // that then fails to start; the new thread waits for the lock to take work.
  if (!shared_->start_thread([shared = shared_] { shared->drain(); })) {
    // Without a worker nothing else was waiting: only this item goes.
    shared_->waiting.clear();
    return false;
  }
  shared_->worker_running = true;
  return true;
}

}  // namespace orvane
