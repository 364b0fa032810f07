// Running a program to its end with its standard error captured, as a person
// reading the console would see it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane::test {

struct CapturedRun {
  std::optional<unsigned long> exit_code;  // nothing when it did not end within the deadline
  std::string standard_error;
};

// Starts `program` with no arguments, standard input empty, standard output
// discarded and standard error captured; waits at most `deadline` and kills
// the program if it is still running then.
CapturedRun run_capturing_errors(const std::filesystem::path& program, std::chrono::milliseconds deadline);

}  // namespace orvane::test
