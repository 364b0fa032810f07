// What the helper program's "report" mode writes, and how a test reads it back:
// "key<TAB>value" lines in UTF-8, with backslash and line feed escaped so that
// any value fits on one line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

struct Report {
  std::string cwd;                  // GetCurrentDirectoryW
  std::string exe;                  // GetModuleFileNameW
  std::vector<std::string> argv;    // what the C runtime gave wmain
  std::vector<std::string> parsed;  // CommandLineToArgvW(GetCommandLineW())
  std::optional<std::string> env;   // ORVANE_TEST_VALUE, if set
};

// One report line for `key` and `value`.
std::string report_line(std::string_view key, std::string_view value);

// The report in `text`; unknown keys are skipped.
Report parse_report(std::string_view text);

// The report that the helper wrote to `file` (empty when there is none).
Report read_report(const std::filesystem::path& file);

// The helper program, built beside the test programs.
std::filesystem::path helper_path();

}  // namespace orvane::test
