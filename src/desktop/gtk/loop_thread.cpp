#include "desktop/gtk/loop_thread.h"

#include <glib.h>

#include <utility>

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

}  // namespace

Status bind_loop_thread() {
  desktop::bind_loop_thread(add_idle_task);
  return Status::success();
}

void end_loop_thread() { desktop::end_loop_thread(); }

}  // namespace orvane::desktop::gtk
