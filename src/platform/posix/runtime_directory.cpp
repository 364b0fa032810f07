/*
 * Builds a per-user path from the environment and creates nothing; an unset, empty or relative
 * XDG_RUNTIME_DIR gives the /tmp name.
 */
#include "platform/posix/runtime_directory.h"

#include <unistd.h>

#include <cstdlib>

namespace orvane::platform::posix {

std::string runtime_directory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/orvane";
  return "/tmp/orvane-" + std::to_string(::geteuid());
}

}  // namespace orvane::platform::posix
