// How the platform names files, and one spelling for each file, so that
// paths from the system and from our search compare.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane {

// Whether Windows' rules hold ('\' separates as well as '/', and letters
// match in any case). Windows also tells no other process's working directory.
struct FileNaming {
  bool windows = false;
};

// The file naming of the platform we run on.
FileNaming host_file_naming();

// `path` in one spelling per file under `naming`, without Linux's mark on a
// file removed since a process started it: equal texts name the same file.
std::string comparable(const std::filesystem::path& path, const FileNaming& naming);

// `path` with every link resolved; nothing when it does not exist.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path);

}  // namespace orvane
