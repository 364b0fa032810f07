// The event-loop thread: the one thread of the process that runs the
// desktop's event loop, where windows and tray icons are touched. Calls from
// any thread are carried to it through the way its backend gives to queue a
// task for the loop.
#pragma once

#include <functional>

#include "desktop/loop_dispatcher.h"
#include "desktop/status.h"

namespace orvane::desktop {

// Queues `task` for the backend's event loop; false when it cannot.
using LoopPost = bool (*)(LoopDispatcher::Task task);

// Makes the calling thread the event-loop thread; calls from other threads
// queue up for its loop through `post` from now on.
void bind_loop_thread(LoopPost post);

// Marks the event loop as gone: waiting calls and every later one fail at once.
void end_loop_thread();

// True on the event-loop thread while it is bound.
bool on_loop_thread();

// Runs `task` on the event-loop thread and gives its result: directly when
// called there, otherwise queued and awaited; fails once the loop is gone.
Status run_on_loop_thread(const std::function<Status()>& task);

// Queues `task` for the event-loop thread without waiting; false when it
// cannot be queued (the loop is gone), and then it never runs.
bool post_to_loop_thread(std::function<void()> task);

}  // namespace orvane::desktop
