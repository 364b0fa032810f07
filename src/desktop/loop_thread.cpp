#include "desktop/loop_thread.h"

#include <atomic>
#include <utility>

namespace orvane::desktop {
namespace {

// Set before the dispatcher is bound, and read by it only while bound.
std::atomic<LoopPost> backend_post = nullptr;

bool post_through_backend(LoopDispatcher::Task task) {
  const LoopPost post = backend_post;
  return post != nullptr && post(std::move(task));
}

// Never destroyed: worker threads may still wait on it while the process ends.
LoopDispatcher& dispatcher() {
  static auto* const instance = new LoopDispatcher(post_through_backend);
  return *instance;
}

}  // namespace

void bind_loop_thread(LoopPost post) {
  backend_post = post;
  dispatcher().bind();
}

void end_loop_thread() { dispatcher().end(); }

bool on_loop_thread() { return dispatcher().on_loop_thread(); }

Status run_on_loop_thread(const std::function<Status()>& task) { return dispatcher().run(task); }

bool post_to_loop_thread(std::function<void()> task) { return dispatcher().post(std::move(task)); }

}  // namespace orvane::desktop
