// How a test reads the user's log file: its lines, and what each says after
// the timestamp the log puts before it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

// The lines of `text`, each without its line feed (and a carriage return before it).
std::vector<std::string> text_lines(const std::string& text);

// `line` without its timestamp ("2027-01-02 22:14:05.123 "); nothing when it has none.
std::optional<std::string> after_timestamp(const std::string& line);

}  // namespace orvane::test
