// Carrying requests from any thread to the GTK event-loop thread.
#pragma once

#include <functional>

#include "desktop/status.h"

namespace orvane::desktop::gtk {

// Makes the calling thread the event-loop thread; requests from other threads
// queue up for it from now on.
void bind_main_thread();

// Marks the event loop as gone: waiting requests and every later one fail at once.
void end_main_loop();

// True on the event-loop thread.
bool on_main_thread();

// Runs `task` on the event-loop thread and gives its result: directly when
// called there, otherwise queued and awaited; fails once the loop is gone.
Status run_on_main_thread(const std::function<Status()>& task);

}  // namespace orvane::desktop::gtk
