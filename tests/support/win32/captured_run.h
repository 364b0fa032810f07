// Running a program to its end with its standard error captured, as a person
// reading the console would see it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane::test {

struct CapturedRun {
  std::optional<unsigned long> exit_code;  // nothing when it did not start, or not end within the deadline
  std::string standard_error;
  std::string start_failure;  // why it did not start, when it did not
};

// Starts `program` with no arguments, standard input empty, standard output
// discarded and standard error captured; waits at most `deadline` and kills
// the program if it is still running then. Under load Wine now and then fails
// to start a program at all; a start that fails is tried once more.
CapturedRun run_capturing_errors(const std::filesystem::path& program, std::chrono::milliseconds deadline);

}  // namespace orvane::test
