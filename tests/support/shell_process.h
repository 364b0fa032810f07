// The real Shell binary run as a child of the test, its standard error kept
// in a file, its log file in a state directory of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orvane::test {

// What the Shell's standard output and error are: ours and a file, or closed, as for a program nobody watches.
enum class ShellStreams { error_in_file, closed };

class ShellProcess {
 public:
  // Starts `binary` in `working_dir` with our environment plus `extra_env` ("NAME=value"),
  // which replaces inherited variables of the same names. Without an
  // XDG_STATE_HOME there, the Shell gets one of its own, for its log file.
  ShellProcess(const std::filesystem::path& working_dir, const std::vector<std::string>& extra_env = {},
               const std::filesystem::path& binary = ORVANE_SHELL_BINARY,
               ShellStreams streams = ShellStreams::error_in_file);
  ~ShellProcess();  // kills the Shell if it still runs (never the Engine)
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The environment the Shell was started with, "NAME=value" entries.
  const std::vector<std::string>& environment() const { return environment_; }
  std::vector<std::string> stderr_lines() const;
  // Where the Shell keeps its log file, as its XDG_STATE_HOME says.
  std::filesystem::path log_path() const { return log_path_; }
  // Waits until a line of standard error starts with `prefix`; gives that line.
  std::optional<std::string> wait_for_line(const std::string& prefix,
                                           std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  // How many threads the Shell runs now.
  std::size_t thread_count() const;
  // Ends the Shell with SIGTERM and gives its wait status.
  int terminate();
  // Waits for the Shell to end by itself and gives its wait status; nothing if it runs on.
  std::optional<int> wait_for_exit(std::chrono::milliseconds deadline = std::chrono::seconds(10));

 private:
  TempDir output_;
  std::vector<std::string> environment_;
  std::filesystem::path log_path_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
};

}  // namespace orvane::test
