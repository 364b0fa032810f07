// Watching a process until it ends, whoever started it, and starting one
// whose end any later watch learns in full.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/error.h"
#include "platform/process.h"
#include "platform/wait.h"

namespace orvane::platform {

// How a watched process ended.
struct ProcessEnd {
  // The exit code: on Windows always (a signed 32-bit number); on Linux, where
  // only a process's parent learns it, for a process started by
  // spawn_kept_process (a process ended by signal N reports 128+N), and none
  // for any other.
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

  // True once the process has ended, even while try_end cannot tell how yet
  // (its keeper is still recording it).
  bool has_ended() const;

  // A handle that is signalled once try_end can tell the end; empty where the
  // system cannot wait for it, and try_end must be asked again and again.
  WaitHandle end_handle() const;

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

// Starts a process as spawn_process does, one that outlives us, and watches
// it; any later watch_process of it learns its exit code too, ours or another
// program's of the same user. On Linux the process is started by a keeper, a
// tiny program of ours beside our executable that is its parent, waits for
// it and records how it ended; the process itself is started exactly as
// spawn_process would start it, and the id watched is its own.
Result<WatchedProcess> spawn_kept_process(const LaunchSpec& launch);

}  // namespace orvane::platform
