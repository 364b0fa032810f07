#include "platform/windows_command_line.h"

namespace orvane::platform {

std::string quote_windows_argument(std::string_view argument) {
  // Only space and tab separate arguments; an empty one needs quotes to exist at all.
  const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
  std::string text;
  if (quoted) text += '"';
  // Backslashes are literal except in a run that ends at a double quote,
  // where the parser halves the run; so only such a run is doubled.
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"') text.append(backslashes + 1, '\\');  // the run doubled, then the quote escaped
      backslashes = 0;
    }
    text += c;
  }
  if (quoted) {
    text.append(backslashes, '\\');  // the closing quote ends a run too
    text += '"';
  }
  return text;
}

std::string windows_command_line(std::string_view program, std::span<const std::string> arguments) {
  // The program name is read up to the next double quote, with no escapes at all.
  std::string line = "\"" + std::string(program) + "\"";
  for (const auto& argument : arguments) line += " " + quote_windows_argument(argument);
  return line;
}

}  // namespace orvane::platform
