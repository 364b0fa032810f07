// The Shell's run: build the application on the desktop and give it the main thread.
#pragma once

namespace orvane {

// Never returns: the process ends from inside the event loop, or with a fatal error.
[[noreturn]] void run();

}  // namespace orvane
