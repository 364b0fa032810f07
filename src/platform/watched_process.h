// Watching a process that we did not start (or have released) until it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/error.h"

namespace orvane::platform {

// How a watched process ended.
struct ProcessEnd {
  // The exit code where the system gives it to anyone (Windows, as a signed
  // 32-bit number); none on Linux, where only a process's parent learns it.
  std::optional<int> exit_code;
};

// A hold on one process, not on its number: once the process ends, a new
// process that gets the same id is not mistaken for it.
class WatchedProcess {
 public:
  struct Native;  // the OS's handle, defined by each platform

  WatchedProcess(std::uint32_t pid, std::unique_ptr<Native> native);
  WatchedProcess(WatchedProcess&&) noexcept;
  WatchedProcess& operator=(WatchedProcess&&) noexcept;
  ~WatchedProcess();

  std::uint32_t pid() const;

  // How the process ended, without waiting; nothing while it runs or when the query fails.
  std::optional<ProcessEnd> try_end();

 private:
  std::uint32_t pid_ = 0;
  std::unique_ptr<Native> native_;
};

// Starts watching process `pid`, whoever started it. The id may already name
// another process when this is called (the one wanted may have ended and its
// id been reused), so the caller opens the watch first and then checks that
// the process is the one it wants (its port, its identity): from then on the
// watch cannot slip to another process. Fails when the process is gone, may
// not be watched, or the system cannot watch processes (Linux before 5.3).
Result<WatchedProcess> watch_process(std::uint32_t pid);

}  // namespace orvane::platform
