// A helper program run by a test from its path and argument list: the test
// writes lines to its standard input and reads its standard output line by line.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

class LineProcess {
 public:
  // Starts `argv[0]` with our environment changed by `env_changes` ("NAME=value").
  explicit LineProcess(std::vector<std::string> argv, std::vector<std::string> env_changes = {});
  // Ends the program if it still runs: SIGTERM, then SIGKILL when it lingers.
  ~LineProcess();
  LineProcess(const LineProcess&) = delete;
  LineProcess& operator=(const LineProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Writes `line` and a line feed to the program's standard input.
  void send(const std::string& line);
  std::vector<std::string> lines() const;
  // The lines that start with `prefix`, in order.
  std::vector<std::string> lines_with(const std::string& prefix) const;
  // Waits until `count` lines start with `prefix`; gives the last of them.
  std::optional<std::string> wait_for_line(const std::string& prefix, std::size_t count = 1,
                                           std::chrono::milliseconds deadline = std::chrono::seconds(15)) const;
  // Waits until `found` gives an answer for the lines read so far; gives that answer.
  std::optional<std::string> wait_for(
      const std::function<std::optional<std::string>(const std::vector<std::string>&)>& found,
      std::chrono::milliseconds deadline) const;
  // Ends the program's standard input.
  void close_input();
  // Waits for the program to end by itself; gives its wait status.
  std::optional<int> wait_for_exit(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // Ends the program (SIGTERM, then SIGKILL) and reaps it.
  void stop();

 private:
  void read_output(int fd);

  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> exit_status_;
  std::atomic<bool> stop_reading_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::thread reader_;
};

}  // namespace orvane::test
