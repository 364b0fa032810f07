// The desktop test host (support/desktop_test_host.cpp) as a child of a test:
// commands go to its standard input, and its standard output is kept line by line.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/line_process.h"

namespace orvane::test {

// Where the desktop tests' window shows the Engine's page, as a Shell's does,
// and the line the host writes once that page has loaded.
inline constexpr const char* ENGINE_PAGE = "http://127.0.0.1:9876/";
inline const std::string LOADED_ENGINE_PAGE = std::string("loaded ") + ENGINE_PAGE;

class DesktopHost {
 public:
  // Starts the host with its window showing `url`.
  explicit DesktopHost(const std::string& url);
  // Ends the host: end of input first, a kill if it does not go.
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  pid_t pid() const { return process_.pid(); }
  // Sends one command line.
  void send(const std::string& command) { process_.send(command); }
  std::vector<std::string> lines() const { return process_.lines(); }
  // The lines that start with `prefix`, in order.
  std::vector<std::string> lines_with(const std::string& prefix) const { return process_.lines_with(prefix); }
  // Waits until `count` lines start with `prefix`; gives the last of them.
  std::optional<std::string> wait_for_line(const std::string& prefix, std::size_t count = 1,
                                           std::chrono::milliseconds deadline = std::chrono::seconds(20)) const {
    return process_.wait_for_line(prefix, count, deadline);
  }
  // Sends `command` and waits for the next line that starts with `prefix`.
  std::optional<std::string> request(const std::string& command, const std::string& prefix);
  // Runs `body` as an async function in the page's own world and gives the
  // JSON of its result, or "error: MESSAGE"; nothing when no answer came.
  std::optional<std::string> eval(const std::string& body,
                                  std::chrono::milliseconds deadline = std::chrono::seconds(20));
  // True while the host process runs.
  bool running() const;
  // Waits for the host to end and gives its wait status; nothing if it runs on.
  std::optional<int> wait_for_exit(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    return process_.wait_for_exit(deadline);
  }

 private:
  LineProcess process_;
  int next_tag_ = 0;
};

}  // namespace orvane::test
