// Finding the file that a program name stands for.
#pragma once

#include <filesystem>

#include "platform/error.h"

namespace orvane::platform::win32 {

// The file to run for `program`. A bare name (no directory or drive part)
// gets ".exe" when it has no extension, and is looked for in the directory of
// our own executable, the system directories and then each absolute PATH
// entry, in CreateProcessW's order but never in the current directory. A path
// with a directory part is made absolute against our current directory, so
// that a child's own working directory cannot change which file it names.
// A bare name found nowhere: ERROR_FILE_NOT_FOUND, operation "spawn {program}".
Result<std::filesystem::path> find_program(const std::filesystem::path& program);

}  // namespace orvane::platform::win32
