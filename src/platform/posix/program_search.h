// Finding the file that a program name stands for.
#pragma once

#include <filesystem>

#include "platform/error.h"

namespace orvane::platform::posix {

// The file to execute for `program`. A name without '/' is looked for in the
// directory of our own executable, then in each absolute PATH entry in order
// (never the current directory); a path with '/' is made absolute against our
// current directory, so that a child's own working directory cannot change
// which file it names. Not found: an ENOENT error whose operation is "spawn {program}".
Result<std::filesystem::path> find_program(const std::filesystem::path& program);

}  // namespace orvane::platform::posix
