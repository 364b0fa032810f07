// The Node runtime in a file of another place: the same bytes, not the file a launch runs.
#pragma once

#include <filesystem>

namespace orvane::test {

// Copies the runtime's file that a launch finds for its bare name into
// `directory` (made if need be), under the runtime's own name; the copy's path.
std::filesystem::path copy_of_runtime(const std::filesystem::path& directory);

// Names, in a table of look-alike programs, the runtime copied elsewhere under its own name.
inline constexpr const char* COPIED_RUNTIME = "copied runtime";

// The program a look-alike of the table runs: `program` as named ("python3",
// "node" as a launch finds it), or for COPIED_RUNTIME a copy of the runtime
// made in `copy_dir`.
std::filesystem::path look_alike_program(const char* program, const std::filesystem::path& copy_dir);

}  // namespace orvane::test
