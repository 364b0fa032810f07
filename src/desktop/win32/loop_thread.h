// The Win32 backend's event-loop thread: the thread that runs the windows and
// their message loop, its tasks posted there as messages to a hidden window.
#pragma once

#include "desktop/loop_thread.h"
#include "desktop/status.h"

namespace orvane::desktop::win32 {

// Makes the calling thread the event-loop thread; requests from other
// threads queue up for its message loop from now on. Fails when the hidden
// window that receives them cannot be made.
Status bind_loop_thread();

// Marks the message loop as gone: waiting requests and every later one fail at once.
void end_loop_thread();

}  // namespace orvane::desktop::win32
