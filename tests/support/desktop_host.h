// The desktop test host (support/desktop_test_host.cpp) as a child of a test:
// commands go to its standard input, and its standard output is kept line by line.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

class DesktopHost {
 public:
  // Starts the host with its window showing `url`.
  explicit DesktopHost(const std::string& url);
  // Ends the host: end of input first, a kill if it does not go.
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  pid_t pid() const { return pid_; }
  // Sends one command line.
  void send(const std::string& command);
  std::vector<std::string> lines() const;
  // The lines that start with `prefix`, in order.
  std::vector<std::string> lines_with(const std::string& prefix) const;
  // Waits until `count` lines start with `prefix`; gives the last of them.
  std::optional<std::string> wait_for_line(const std::string& prefix, std::size_t count = 1,
                                           std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;
  // Sends `command` and waits for the next line that starts with `prefix`.
  std::optional<std::string> request(const std::string& command, const std::string& prefix);
  // Runs `body` as an async function in the page's own world and gives the
  // JSON of its result, or "error: MESSAGE"; nothing when no answer came.
  std::optional<std::string> eval(const std::string& body,
                                  std::chrono::milliseconds deadline = std::chrono::seconds(20));
  // True while the host process runs.
  bool running() const;
  // Waits for the host to end and gives its wait status; nothing if it runs on.
  std::optional<int> wait_for_exit(std::chrono::milliseconds deadline = std::chrono::seconds(10));

 private:
  void read_output(int fd);

  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  int input_ = -1;
  std::atomic<bool> stop_reading_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  int next_tag_ = 0;
  std::thread reader_;
};

}  // namespace orvane::test
