// Diagnostic lines on standard error, and a copy of each in the user's log file.
#pragma once

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::platform {

// Writes `line`, made printable (printable_text), and a line feed to standard
// error in one write, so that lines from different threads never interleave.
void write_diagnostic(std::string_view line);

// Sends every later line to `sink` instead of standard error (tests); an empty
// function restores standard error.
void set_diagnostic_sink(std::function<void(std::string_view)> sink);

// A second home for every line, beside standard error: the user's log file.
class DiagnosticCopy {
 public:
  virtual ~DiagnosticCopy() = default;
  // Takes `line` (without its line feed) to write it later; never waits for the file.
  virtual void take(std::string_view line) = 0;
  // Waits at most `limit` until the lines taken so far are written.
  virtual void drain(std::chrono::milliseconds limit) = 0;
};

// Hands every later line to `copy` as well (nullptr: to no copy). With
// `is_standard_error`, standard error is that very file, and the line goes
// there through the copy alone.
void set_diagnostic_copy(std::shared_ptr<DiagnosticCopy> copy, bool is_standard_error);

// Gives the copy at most `limit` to write what it holds: the last call before the process ends.
void drain_diagnostics(std::chrono::milliseconds limit = std::chrono::seconds(1));

}  // namespace orvane::platform

namespace orvane {

// Writes one diagnostic line made of `parts`: text as it is, numbers in decimal.
template <class... Parts>
void log_line(const Parts&... parts) {
  std::string line;
  auto append = [&line](const auto& part) {
    if constexpr (std::integral<std::remove_cvref_t<decltype(part)>>)
      line += std::to_string(part);
    else
      line += part;
  };
  (append(parts), ...);
  platform::write_diagnostic(line);
}

}  // namespace orvane
