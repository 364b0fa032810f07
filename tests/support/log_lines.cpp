/*
 * Splits log text into lines and separates a line's message from its timestamp.
 */
#include "support/log_lines.h"

#include <regex>
#include <sstream>

namespace orvane::test {

std::vector<std::string> text_lines(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) {
    // Blank lines are kept: "a\r\n\r\nb" gives "a", "" and "b".
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::optional<std::string> after_timestamp(const std::string& line) {
  static const std::regex stamped(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} (.*)$)");
  std::smatch match;
  // The whole line must match, so a timestamp further along does not count.
  if (!std::regex_match(line, match, stamped)) return std::nullopt;
  return match[1].str();
}

}  // namespace orvane::test
