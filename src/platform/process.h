// Child processes: start one from a program and an argument list, watch it, release it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace orvane::platform {

// What to start. A program without a directory part is searched for in the
// directory of our own executable and then in the absolute entries of PATH,
// never in the current directory.
struct LaunchSpec {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path working_directory;
  // Processes that must end together share this name; empty: none. See
  // kill_process_group. A short name without '\' (Windows names a kernel
  // object after it).
  std::string group = {};
};

// A process we started. Destroying it releases it: our hold on it ends, the
// process itself keeps running and is never left behind as a zombie.
class ChildProcess {
 public:
  struct Native;  // the OS's handles, defined by each platform

  explicit ChildProcess(std::unique_ptr<Native> native);
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();

  std::uint32_t pid() const;

  // The exit code if the process has ended, without waiting; nothing while it
  // runs or when the query fails. A process ended by signal N reports 128+N.
  std::optional<int> try_exit_code();

  // Waits, without a time limit, for the process to end and gives its exit code.
  Result<int> wait();

 private:
  std::unique_ptr<Native> native_;
};

// Starts a process with the environment and standard streams (and nothing
// else) of ours, detached from our session so that it outlives us.
Result<ChildProcess> spawn_process(const LaunchSpec& launch);

// Runs a program to its end and gives what it wrote to standard output.
Result<std::string> run_and_capture(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Kills the process and all its descendants at once, and returns when they are gone.
void kill_process_tree(std::uint32_t pid);

// Kills the process, its descendants and every process of its group (the
// `group` it was launched with), orphans included, and returns when they are gone.
void kill_process_group(std::uint32_t pid, const std::string& group);

// False for a process that the kills above refuse to touch, because the kill
// would take us along: ourselves, and where the system tells, our ancestors
// and our own process group or session.
bool may_kill_process(std::uint32_t pid);

// The process that gets the TCP connections to 127.0.0.1 on `port`: the one
// listening there, or on a wildcard address that covers it, the most specific
// listener first (see LoopbackRank); nothing when none does or it is hidden.
std::optional<std::uint32_t> listening_process(std::uint16_t port);

// The file name of the Node runtime on this platform ("node" or "node.exe").
const char* node_runtime_file_name();

}  // namespace orvane::platform
