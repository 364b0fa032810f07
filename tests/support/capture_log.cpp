/*
 * Registers a diagnostic sink that appends each line to a list under a mutex; counting and waiting
 * work on copies of that list.
 */
#include "support/capture_log.h"

#include <algorithm>

#include "platform/diagnostics.h"
#include "support/wait.h"

namespace orvane::test {

CapturedLog::CapturedLog(Hook on_line) : on_line_(std::move(on_line)) {
  platform::set_diagnostic_sink([this](std::string_view line) {
    {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    }
    // Runs after the lock is released, so a hook may call lines() or count() without deadlocking
    // on the mutex.
    if (on_line_) on_line_(std::string(line));
  });
}

// The sink holds `this`, so it is replaced before the members go.
CapturedLog::~CapturedLog() { platform::set_diagnostic_sink({}); }

std::vector<std::string> CapturedLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::size_t CapturedLog::count(const std::string& line) const {
  const auto all = lines();
  return std::count(all.begin(), all.end(), line);
}

std::size_t CapturedLog::count_prefix(const std::string& prefix) const {
  const auto all = lines();
  return std::count_if(all.begin(), all.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

bool CapturedLog::wait_for_prefix(const std::string& prefix, std::chrono::milliseconds deadline) {
  return wait_until([&] { return count_prefix(prefix) > 0; }, deadline);
}

}  // namespace orvane::test
