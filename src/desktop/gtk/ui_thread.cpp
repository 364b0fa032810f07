#include "desktop/gtk/ui_thread.h"

#include <glib.h>

#include <utility>

#include "desktop/loop_dispatcher.h"

namespace orvane::desktop::gtk {
namespace {

using Task = LoopDispatcher::Task;

gboolean run_task(gpointer task) {
  (*static_cast<Task*>(task))();
  return G_SOURCE_REMOVE;
}

void release_task(gpointer task) { delete static_cast<Task*>(task); }

// An idle source, not g_main_context_invoke: that would run the task on the
// calling thread whenever the loop happens not to own its context.
bool add_idle_task(Task task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), release_task);
  return true;
}

// Never destroyed: worker threads may still wait on it while the process ends.
LoopDispatcher& dispatcher() {
  static auto* const instance = new LoopDispatcher(add_idle_task);
  return *instance;
}

}  // namespace

Status bind_ui_thread() {
  dispatcher().bind();
  return Status::success();
}

void end_ui_thread() { dispatcher().end(); }

bool on_ui_thread() { return dispatcher().on_loop_thread(); }

Status run_on_ui_thread(const std::function<Status()>& task) { return dispatcher().run(task); }

bool post_to_ui_thread(std::function<void()> task) { return dispatcher().post(std::move(task)); }

}  // namespace orvane::desktop::gtk
