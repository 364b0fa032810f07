// Diagnostic lines on standard error, the Shell's only log.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>

namespace orvane::platform {

// Writes `line`, made printable (printable_text), and a line feed to standard
// error in one write, so that lines from different threads never interleave.
void write_diagnostic(std::string_view line);

// Sends every later line to `sink` instead of standard error (tests); an empty
// function restores standard error.
void set_diagnostic_sink(std::function<void(std::string_view)> sink);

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
