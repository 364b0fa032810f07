// Where the Engine lives on disk, and which Node runtime runs it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

inline constexpr const char* ENGINE_SCRIPT = "orvane-engine.mjs";
// What every launch passes the runtime: the script alone, named relative to the Engine directory.
inline const std::vector<std::string> ENGINE_ARGUMENTS{ENGINE_SCRIPT};
inline constexpr const char* ENGINE_DIR_VARIABLE = "ORVANE_ENGINE_DIR";
inline constexpr const char* NODE_VARIABLE = "ORVANE_NODE";

struct EnginePaths {
  std::filesystem::path engine_dir;  // holds the Engine script; stored as found
  std::filesystem::path node;        // an existing runtime path, or the bare file name
};

// What the search starts from; each may be missing. The two overrides are
// the variables' values as stored: one that is not valid Unicode is not used.
struct PathSearchInputs {
  std::optional<std::filesystem::path> engine_dir_variable = std::nullopt;
  std::optional<std::filesystem::path> node_variable = std::nullopt;
  std::optional<std::filesystem::path> executable_dir = std::nullopt;
  std::optional<std::filesystem::path> working_dir = std::nullopt;
};

// The Engine directory candidates in search order: from each base directory
// and up to 6 of its ancestors, "engine" and then "resources/engine".
std::vector<std::filesystem::path> engine_dir_candidates(const PathSearchInputs& inputs);

// Resolves the Engine directory and the runtime from `inputs`, testing the
// disk; nothing when no Engine directory is found.
std::optional<EnginePaths> resolve_paths_from(const PathSearchInputs& inputs);

// One diagnostic line for each override in `inputs` that the search cannot
// use (the variable, its value and why: not valid Unicode, or nothing there),
// the Engine directory's first.
std::vector<std::string> unusable_override_lines(const PathSearchInputs& inputs);

// The diagnostic line for a search that found no Engine directory: every place it looked in, in order.
std::string engine_not_found_line(const PathSearchInputs& inputs);

// The search inputs of this process as they are now: the two variables, our
// executable's directory and the working directory. Writes nothing.
PathSearchInputs path_search_inputs();

}  // namespace orvane
