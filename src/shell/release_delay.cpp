#include "shell/release_delay.h"

#include <algorithm>

#include "platform/diagnostics.h"
#include "platform/environment.h"

namespace orvane {

std::optional<int> parse_release_delay(const std::optional<std::string>& value) {
  if (!value) return DEFAULT_RELEASE_HIDDEN_AFTER_S;
  // Nine digits stay below a billion seconds, far inside an int and the event loop's timer.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Signs, spaces and empty text stop here, so stoi cannot throw; "007" passes and gives 7.
  if (value->empty() || value->size() > 9 || !std::all_of(value->begin(), value->end(), digit)) return std::nullopt;
  return std::stoi(*value);
}

int release_hidden_after() {
  const auto path = platform::environment_path(RELEASE_HIDDEN_AFTER_VARIABLE);
  const std::optional<std::string> text = path ? std::optional(platform::path_text(*path)) : std::nullopt;
  if (const auto seconds = parse_release_delay(text)) return *seconds;
  log_line("[shell] ", RELEASE_HIDDEN_AFTER_VARIABLE, "=\"", platform::path_log_text(*path),
           "\" is not a number of seconds; using ", DEFAULT_RELEASE_HIDDEN_AFTER_S);
  return DEFAULT_RELEASE_HIDDEN_AFTER_S;
}

}  // namespace orvane
