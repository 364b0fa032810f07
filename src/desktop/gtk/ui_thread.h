// Carrying requests from any thread to the thread that runs GTK's main loop
// (the UI thread), through idle sources of the default main context.
#pragma once

#include <functional>

#include "desktop/status.h"

namespace orvane::desktop::gtk {

// Makes the calling thread the UI thread; requests from other threads queue
// up for its main loop from now on.
Status bind_ui_thread();

// Marks the main loop as gone: waiting requests and every later one fail at once.
void end_ui_thread();

// True on the UI thread while it is bound.
bool on_ui_thread();

// Runs `task` on the UI thread and gives its result: directly when called
// there, otherwise queued and awaited; fails once the loop is gone.
Status run_on_ui_thread(const std::function<Status()>& task);

// Queues `task` for the UI thread without waiting; false when it cannot be
// queued (the loop is gone), and then it never runs.
bool post_to_ui_thread(std::function<void()> task);

}  // namespace orvane::desktop::gtk
