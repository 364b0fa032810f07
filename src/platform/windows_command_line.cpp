#include "platform/windows_command_line.h"

#include <algorithm>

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

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The program's name from the start of `line`: up to the first blank outside
// double quotes, the quotes left out; a backslash is an ordinary character.
std::string take_program(std::string_view line, std::size_t& at) {
  std::string program;
  bool quoted = false;
  for (; at < line.size() && (quoted || !is_blank(line[at])); ++at) {
    if (line[at] == '"')
      quoted = !quoted;
    else
      program += line[at];
  }
  return program;
}

// One argument from `at`: 2n backslashes before a double quote give n and the
// quote opens or closes quoting, 2n+1 give n and a literal quote; inside
// quotes, a doubled quote is a literal one; any other backslash is literal.
std::string take_argument(std::string_view line, std::size_t& at) {
  std::string argument;
  bool quoted = false;
  while (at < line.size() && (quoted || !is_blank(line[at]))) {
    const std::size_t run_end = std::min(line.find_first_not_of('\\', at), line.size());
    const std::size_t backslashes = run_end - at;
    at = run_end;
    if (at == line.size() || line[at] != '"') {
      argument.append(backslashes, '\\');
      if (backslashes == 0) argument += line[at++];  // an ordinary character
      continue;
    }
    argument.append(backslashes / 2, '\\');
    if (backslashes % 2 == 1 || (quoted && at + 1 < line.size() && line[at + 1] == '"')) {
      argument += '"';
      at += backslashes % 2 == 1 ? 1 : 2;
    } else {
      quoted = !quoted;
      ++at;
    }
  }
  return argument;
}

}  // namespace

std::vector<std::string> split_windows_command_line(std::string_view line) {
  std::vector<std::string> strings;
  std::size_t at = 0;
  if (line.empty()) return strings;
  strings.push_back(take_program(line, at));
  for (;;) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at == line.size()) return strings;
    strings.push_back(take_argument(line, at));
  }
}

}  // namespace orvane::platform
