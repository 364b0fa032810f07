// The real Shell binary run as a child of the test, its standard error kept in a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orvane::test {

class ShellProcess {
 public:
  // Starts `binary` in `working_dir` with our environment plus `extra_env` ("NAME=value"),
  // which replaces inherited variables of the same names.
  ShellProcess(const std::filesystem::path& working_dir, const std::vector<std::string>& extra_env = {},
               const std::filesystem::path& binary = ORVANE_SHELL_BINARY);
  ~ShellProcess();  // kills the Shell if it still runs (never the Engine)
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The environment the Shell was started with, "NAME=value" entries.
  const std::vector<std::string>& environment() const { return environment_; }
  std::vector<std::string> stderr_lines() const;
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
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
};

}  // namespace orvane::test
