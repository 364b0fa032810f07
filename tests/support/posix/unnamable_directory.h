// A directory whose path is longer than Linux names, for processes whose working directory cannot be read.
#pragma once

#include <filesystem>

namespace orvane::test {

// Makes a directory below `parent` whose real path is longer than PATH_MAX,
// so that /proc cannot tell the working directory of a process there, and
// gives a short link to it, through which a test starts processes and
// reaches files there.
std::filesystem::path unnamable_directory(const std::filesystem::path& parent);

}  // namespace orvane::test
