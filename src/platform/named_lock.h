// A lock that the processes of one user share by name.
#pragma once

#include <memory>
#include <string>

#include "platform/error.h"

namespace orvane::platform {

// Held while it lives; the system lets go of it when its holder ends, however
// it ends, so that a process that died holding it blocks nobody. No process
// we start inherits it. Destroy it on the thread that took it (Windows ties
// the hold to that thread).
class NamedLock {
 public:
  struct Native;  // the OS's handle, defined by each platform

  explicit NamedLock(std::unique_ptr<Native> native);
  NamedLock(NamedLock&&) noexcept;
  NamedLock& operator=(NamedLock&&) noexcept;
  ~NamedLock();

 private:
  std::unique_ptr<Native> native_;
};

// The lock named `name` (a short name, without '/' or '\'), if no one holds
// it now; fails with the OS's EWOULDBLOCK or WAIT_TIMEOUT code otherwise.
Result<NamedLock> try_named_lock(const std::string& name);

// The lock named `name`, once whoever holds it lets it go: no time limit.
Result<NamedLock> wait_for_named_lock(const std::string& name);

// True when the failure of try_named_lock says that another holds the lock.
bool lock_is_taken(const SystemError& error);

}  // namespace orvane::platform
