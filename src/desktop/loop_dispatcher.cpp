/*
 * Hands tasks to the loop's thread and, for run(), blocks the caller on a condition variable until
 * answer() has stored a result. One mutex guards the binding, the ended flag and each Call's
 * result. bind() has to come first, since posting is refused until then.
 */
#include "desktop/loop_dispatcher.h"

#include <memory>
#include <utility>

namespace orvane::desktop {

// One awaited call; the caller waits until `done` or the loop's end.
struct LoopDispatcher::Call {
  const std::function<Status()>* task;
  Status result = Status::failure("the event loop has ended");
  bool done = false;
};

void LoopDispatcher::bind() {
  std::lock_guard lock(mutex_);
  loop_thread_ = std::this_thread::get_id();
  bound_ = true;
  ended_ = false;
}

void LoopDispatcher::end() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool LoopDispatcher::on_loop_thread() const {
  std::lock_guard lock(mutex_);
  return bound_ && !ended_ && loop_thread_ == std::this_thread::get_id();
}

Status LoopDispatcher::run(const std::function<Status()>& task) {
  if (on_loop_thread()) return task();
  // Shared ownership keeps the Call alive for a queued task that runs after end() has released its
  // caller.
  const auto call = std::make_shared<Call>(Call{.task = &task});
  std::unique_lock lock(mutex_);
  if (!post_locked([this, call] { answer(*call); })) return Status::failure("the event loop is not running");
  changed_.wait(lock, [&] { return call->done || ended_; });
  return call->done ? call->result : Status::failure("the event loop has ended");
}

bool LoopDispatcher::post(Task task) {
  std::lock_guard lock(mutex_);
  return post_locked(std::move(task));
}

bool LoopDispatcher::post_locked(Task task) { return bound_ && !ended_ && post_(std::move(task)); }

void LoopDispatcher::answer(Call& call) {
  {
    // The caller gave up once the loop ended, and with it the task's captures.
    std::lock_guard lock(mutex_);
    if (ended_) return;
  }
  // Runs unlocked, because the task may itself call run() or post(), which take the same
  // non-recursive mutex.
  Status result = (*call.task)();
  {
    std::lock_guard lock(mutex_);
    call.result = std::move(result);
    call.done = true;
  }
  changed_.notify_all();
}

}  // namespace orvane::desktop
