// The log file's writer: a thread of its own that timestamps the diagnostic
// lines and appends them to the file, so that a slow disk never holds up a
// thread that logs, the event loop's least of all.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/diagnostics.h"
#include "platform/error.h"

namespace orvane {

// The line the log gets in place of those the queue could not keep.
inline constexpr const char* LOG_DROPPED_LINE = "[shell] log file: lines left out while the disk was slow: ";
// The line standard error gets the first time the log cannot be written.
inline constexpr const char* LOG_NOT_WRITTEN_LINE = "[shell] log file not written: ";

// "2027-01-02 22:14:05.123": `moment` in local time to the millisecond, as each line in the log begins.
std::string log_timestamp(std::chrono::system_clock::time_point moment);

class LogWriter final : public platform::DiagnosticCopy {
 public:
  // Appends text to the file in one write; why not, when it failed.
  using Append = std::function<std::optional<platform::SystemError>(std::string_view text)>;

  // What the queue keeps at most, in bytes of line text: lines beyond it are
  // dropped, and their count written in their place once the file takes lines again.
  static constexpr std::size_t QUEUE_LIMIT = 256 * 1024;

  // Starts the writing thread, which writes with `append`; nothing when no thread can be started.
  static std::shared_ptr<LogWriter> start(Append append, std::size_t queue_limit = QUEUE_LIMIT);

  // The thread writes what it still holds, then ends.
  ~LogWriter() override;

  void take(std::string_view line) override;
  void drain(std::chrono::milliseconds limit) override;

  struct State;  // shared with the thread

 private:
  explicit LogWriter(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace orvane
