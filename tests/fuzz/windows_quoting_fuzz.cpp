// Windows argument quoting: any list of arguments, written into one command
// line and split again by a separate implementation of the rules that Windows
// programs split their command line by, and by the Shell's own splitting,
// comes back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_command_line.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The program name: up to the closing quote, with no escapes at all.
std::size_t skip_program(std::string_view line) {
  if (line.empty() || line[0] != '"') std::abort();
  const std::size_t closing = line.find('"', 1);
  if (closing == std::string_view::npos) std::abort();
  return closing + 1;
}

// One argument from `at`: 2n backslashes before a quote give n and the quote
// opens or closes quoting, 2n+1 give n and a literal quote, any other
// backslash is literal; inside quotes a doubled quote is a literal one.
std::string split_one(std::string_view line, std::size_t& at) {
  std::string argument;
  bool in_quotes = false;
  while (at < line.size() && (in_quotes || !is_blank(line[at]))) {
    std::size_t backslashes = 0;
    while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
    if (at < line.size() && line[at] == '"') {
      argument.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        argument += '"';
      } else if (in_quotes && at + 1 < line.size() && line[at + 1] == '"') {
        argument += '"';
        ++at;
      } else {
        in_quotes = !in_quotes;
      }
      ++at;
    } else {
      argument.append(backslashes, '\\');
      if (at < line.size() && (in_quotes || !is_blank(line[at]))) argument += line[at++];
    }
  }
  return argument;
}

std::vector<std::string> split_arguments(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t at = skip_program(line);
  while (true) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at == line.size()) return arguments;
    arguments.push_back(split_one(line, at));
  }
}

// The input as NUL-separated arguments (a command line cannot carry a NUL).
std::vector<std::string> arguments_of(std::string_view input) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t end; (end = input.find('\0', start)) != std::string_view::npos; start = end + 1)
    arguments.emplace_back(input.substr(start, end - start));
  arguments.emplace_back(input.substr(start));
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr const char* PROGRAM = R"(C:\Program Files\nodejs\node.exe)";
  const auto arguments = arguments_of({reinterpret_cast<const char*>(data), size});
  const std::string line = orvane::platform::windows_command_line(PROGRAM, arguments);
  if (split_arguments(line) != arguments) std::abort();
  // The Shell's own splitting, which reads other processes' command lines, agrees.
  auto strings = orvane::platform::split_windows_command_line(line);
  if (strings.empty() || strings.front() != PROGRAM) std::abort();
  strings.erase(strings.begin());
  if (strings != arguments) std::abort();
  return 0;
}
