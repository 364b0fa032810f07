// The GTK backend's event-loop thread: the thread that runs GTK's main loop,
// its tasks queued there as idle sources of the default main context.
#pragma once

#include "desktop/loop_thread.h"
#include "desktop/status.h"

namespace orvane::desktop::gtk {

// Makes the calling thread the event-loop thread; requests from other
// threads queue up for its main loop from now on.
Status bind_loop_thread();

// Marks the main loop as gone: waiting requests and every later one fail at once.
void end_loop_thread();

}  // namespace orvane::desktop::gtk
