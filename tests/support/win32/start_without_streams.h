// Starting a program as Explorer starts one: no console, no standard streams.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/win32/unique_handle.h"

namespace orvane::test {

// Starts `program` with `arguments`, our environment, no console and no
// standard input, output or error at all; its process handle.
platform::Result<platform::win32::UniqueHandle> start_without_streams(const std::filesystem::path& program,
                                                                      const std::vector<std::string>& arguments);

// Waits at most `deadline` for the process to end; its exit code, or nothing while it runs.
std::optional<unsigned long> exit_code_within(const platform::win32::UniqueHandle& process,
                                              std::chrono::milliseconds deadline);

}  // namespace orvane::test
