#include "desktop/gtk/main_thread.h"

#include <glib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace orvane::desktop::gtk {
namespace {

struct LoopState {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread::id main_thread;
  bool bound = false;
  bool ended = false;
};

// Never destroyed: worker threads may still wait on it while the process ends.
LoopState& loop_state() {
  static auto* const state = new LoopState;
  return *state;
}

// One queued request; the caller waits until `done` or the loop's end.
struct Call {
  const std::function<Status()>* task;
  Status result = Status::failure("the event loop has ended");
  bool done = false;
};

gboolean run_call(gpointer data) {
  const auto call = *static_cast<std::shared_ptr<Call>*>(data);
  auto& state = loop_state();
  {
    // The caller gave up once the loop ended, and with it the task's captures.
    std::lock_guard lock(state.mutex);
    if (state.ended) return G_SOURCE_REMOVE;
  }
  Status result = (*call->task)();
  {
    std::lock_guard lock(state.mutex);
    call->result = std::move(result);
    call->done = true;
  }
  state.changed.notify_all();
  return G_SOURCE_REMOVE;
}

void release_call(gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); }

}  // namespace

void bind_main_thread() {
  auto& state = loop_state();
  std::lock_guard lock(state.mutex);
  state.main_thread = std::this_thread::get_id();
  state.bound = true;
  state.ended = false;
}

void end_main_loop() {
  auto& state = loop_state();
  {
    std::lock_guard lock(state.mutex);
    state.ended = true;
  }
  state.changed.notify_all();
}

bool on_main_thread() {
  auto& state = loop_state();
  std::lock_guard lock(state.mutex);
  return state.bound && state.main_thread == std::this_thread::get_id();
}

Status run_on_main_thread(const std::function<Status()>& task) {
  if (on_main_thread()) return task();
  auto& state = loop_state();
  const auto call = std::make_shared<Call>(Call{.task = &task});
  std::unique_lock lock(state.mutex);
  if (!state.bound || state.ended) return Status::failure("the event loop is not running");
  // An idle source, not g_main_context_invoke: that would run the task on this
  // thread whenever the loop happens not to own its context.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_call, new std::shared_ptr<Call>(call), release_call);
  state.changed.wait(lock, [&] { return call->done || state.ended; });
  return call->done ? call->result : Status::failure("the event loop has ended");
}

}  // namespace orvane::desktop::gtk
