// What /proc tells a test about a process (Linux), and a guard for processes a test leaves running.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::test {

// The state letter of /proc/PID/stat ('Z' for a zombie); nothing once the pid is gone.
std::optional<char> process_state(std::uint32_t pid);

// The parent of `pid` as /proc/PID/stat shows it; nothing once the pid is gone.
std::optional<std::uint32_t> parent_of(std::uint32_t pid);

// True when the process runs no more: gone, or a zombie that nobody has reaped yet.
bool has_ended(std::uint32_t pid);

// True while process `watcher` holds a pidfd of process `pid`: it watches it.
bool watches_process(std::uint32_t watcher, std::uint32_t pid);

// Waits until the program that `pid` was started with shows its command line:
// a start returns while the kernel is still setting it up.
bool wait_for_command_line(std::uint32_t pid);

// Kills the listed processes that still run when the test ends, however it
// ends; ended ones are left alone, as their pids may be reused.
class KillPidsAtEnd {
 public:
  KillPidsAtEnd() = default;
  ~KillPidsAtEnd();
  KillPidsAtEnd(const KillPidsAtEnd&) = delete;
  KillPidsAtEnd& operator=(const KillPidsAtEnd&) = delete;

  void add(std::uint32_t pid) { pids_.push_back(pid); }

 private:
  std::vector<std::uint32_t> pids_;
};

}  // namespace orvane::test
