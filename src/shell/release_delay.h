// How long the main window may stay hidden before its web content is let go.
#pragma once

#include <optional>
#include <string>

namespace orvane {

inline constexpr const char* RELEASE_HIDDEN_AFTER_VARIABLE = "ORVANE_RELEASE_HIDDEN_AFTER";
inline constexpr int DEFAULT_RELEASE_HIDDEN_AFTER_S = 600;

// The seconds `value` names (0: never release); the default when it is unset;
// nothing when it is not a plain decimal number of at most nine digits.
std::optional<int> parse_release_delay(const std::optional<std::string>& value);

// The delay from the environment; a bad value is reported and the default used.
int release_hidden_after();

}  // namespace orvane
