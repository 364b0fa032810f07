// What a test's child program writes in its "report" mode, and how the test
// reads it back: "key<TAB>value" lines in UTF-8, with backslash and line feed
// escaped so that any value fits on one line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

struct Report {
  std::string cwd;                  // the child's working directory
  std::string exe;                  // the child's own executable
  std::vector<std::string> argv;    // the arguments its main was given
  std::vector<std::string> parsed;  // Windows: CommandLineToArgvW(GetCommandLineW())
  std::optional<std::string> env;   // ORVANE_TEST_VALUE, if set
  std::string fds;                  // POSIX: the open descriptors, space separated
};

// One report line for `key` and `value`.
std::string report_line(std::string_view key, std::string_view value);

// The report that a child wrote to `file` (empty when there is none).
Report read_report(const std::filesystem::path& file);

}  // namespace orvane::test
