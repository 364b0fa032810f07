// Carrying calls from any thread to the thread that runs the event loop, and
// awaiting their results there. Each backend gives the way to queue a task
// for its loop; the rest (the awaited call, the loop's end) is the same for all.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "desktop/status.h"

namespace orvane::desktop {

class LoopDispatcher {
 public:
  using Task = std::function<void()>;
  // Queues `task` to run once on the loop's thread; false when it cannot be
  // queued, and then it never runs. Called with the dispatcher's lock held,
  // so the loop cannot be ended while a task is being queued.
  using Post = std::function<bool(Task task)>;

  explicit LoopDispatcher(Post post) : post_(std::move(post)) {}
  LoopDispatcher(const LoopDispatcher&) = delete;
  LoopDispatcher& operator=(const LoopDispatcher&) = delete;

  // Makes the calling thread the loop's thread; calls from other threads queue up for it from now on.
  void bind();
  // Marks the loop as gone: waiting calls and every later one fail at once.
  void end();
  // True on the loop's thread while it is bound and not ended.
  bool on_loop_thread() const;
  // Runs `task` on the loop's thread and gives its result: directly when
  // called there, otherwise queued and awaited; fails once the loop is gone.
  Status run(const std::function<Status()>& task);
  // Queues `task` without waiting; false when the loop is gone, and then it never runs.
  bool post(Task task);

 private:
  struct Call;
  bool post_locked(Task task);
  void answer(Call& call);

  const Post post_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread::id loop_thread_;
  bool bound_ = false;
  bool ended_ = false;
};

}  // namespace orvane::desktop
