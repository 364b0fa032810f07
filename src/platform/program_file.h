// Which file a launch runs for a program name.
#pragma once

#include <filesystem>

#include "platform/error.h"

namespace orvane::platform {

// The file that spawn_process would run for `program`: a bare name found by
// the launch's own search, a path with a directory part made absolute against
// our current directory; an error when the search finds nothing.
Result<std::filesystem::path> program_file(const std::filesystem::path& program);

}  // namespace orvane::platform
