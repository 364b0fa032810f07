// The name that groups an Engine directory's processes, so that a stop ends
// all that a launch started, and that names the directory's update lock.
#pragma once

#include <filesystem>
#include <string>

#include "engine/engine_paths.h"
#include "engine/file_naming.h"

namespace orvane {

// The group name (LaunchSpec::group) of the Engines of `engine_dir`, a
// canonical path: "orvane-engine-" and 16 hex digits that depend on the
// directory alone, the same in every run and every version of the Shell.
std::string engine_group_name(const std::filesystem::path& engine_dir, const FileNaming& naming = host_file_naming());

// The group name of the Engines that `paths` launches, however its directory is written.
std::string engine_group(const EnginePaths& paths);

}  // namespace orvane
