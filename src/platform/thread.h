// Detached threads: started, never joined, ended with the process at the latest.
#pragma once

#include <functional>

namespace orvane::platform {

// Starts `body` on a new detached thread; false if no thread could be created.
[[nodiscard]] bool start_detached_thread(std::function<void()> body);

}  // namespace orvane::platform
