// The Node runtime in a file of another place: the same bytes, not the file a launch runs.
#pragma once

#include <filesystem>

namespace orvane::test {

// Copies the runtime's file that a launch finds for its bare name into
// `directory` (made if need be), under the runtime's own name; the copy's path.
std::filesystem::path copy_of_runtime(const std::filesystem::path& directory);

}  // namespace orvane::test
