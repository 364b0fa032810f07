/*
 * Turns the std::system_error of a failed thread start into a false return.
 */
#include "platform/thread.h"

#include <system_error>
#include <thread>

namespace orvane::platform {

bool start_detached_thread(std::function<void()> body) {
  try {
    // An exception leaving the body calls std::terminate; the catch below covers only the start.
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace orvane::platform
