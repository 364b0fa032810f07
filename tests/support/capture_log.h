// Captures the diagnostic lines written while it lives.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::test {

class CapturedLog {
 public:
  using Hook = std::function<void(const std::string& line)>;

  // `on_line` runs on the writing thread right after each line is captured.
  explicit CapturedLog(Hook on_line = {});
  ~CapturedLog();
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::vector<std::string> lines() const;
  // How many captured lines equal `line` exactly.
  std::size_t count(const std::string& line) const;
  // How many captured lines start with `prefix`.
  std::size_t count_prefix(const std::string& prefix) const;
  // Waits until a line starting with `prefix` has been captured.
  bool wait_for_prefix(const std::string& prefix, std::chrono::milliseconds deadline);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  Hook on_line_;
};

}  // namespace orvane::test
