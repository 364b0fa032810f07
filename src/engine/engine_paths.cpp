#include "engine/engine_paths.h"

#include "platform/environment.h"
#include "platform/process.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int DIRECTORIES_PER_BASE = 7;  // the base and 6 ancestors

// The lexical parent, ignoring trailing separators; nothing for a root or an empty path.
std::optional<fs::path> parent_of(fs::path path) {
  // "/a/b/" has no file name, so it first becomes "/a/b"; otherwise its parent would be "/a/b"
  // again and a level would be wasted.
  if (!path.has_filename()) path = path.parent_path();
  if (path.empty() || path == path.root_path()) return std::nullopt;
  // A relative path of one component gives an empty path here, not nothing, so its candidates are
  // still tried relative to the working directory.
  return path.parent_path();
}

void append_candidates(std::vector<fs::path>& candidates, std::optional<fs::path> directory) {
  // A base of /opt/app/bin gives four levels, down to the root, and so eight candidates; a deep
  // base stops at fourteen. A missing base adds none.
  for (int level = 0; directory && level < DIRECTORIES_PER_BASE; ++level) {
    candidates.push_back(*directory / "engine");
    candidates.push_back(*directory / "resources" / "engine");
    directory = parent_of(*directory);
  }
}

bool holds_engine_script(const fs::path& directory) { return platform::path_exists(directory / ENGINE_SCRIPT); }

// Why the search cannot use the Engine directory override `value`; nothing when it can.
std::optional<std::string> engine_dir_problem(const fs::path& value) {
  if (!platform::is_valid_unicode(value)) return "not valid Unicode";
  if (!holds_engine_script(value)) return "no " + std::string(ENGINE_SCRIPT) + " there";
  return std::nullopt;
}

// Why the search cannot use the runtime override `value`; nothing when it can.
std::optional<std::string> node_problem(const fs::path& value) {
  if (!platform::is_valid_unicode(value)) return "not valid Unicode";
  if (!platform::path_exists(value)) return "no such file";
  return std::nullopt;
}

std::optional<fs::path> find_engine_dir(const PathSearchInputs& inputs) {
  if (inputs.engine_dir_variable && !engine_dir_problem(*inputs.engine_dir_variable)) return inputs.engine_dir_variable;
  for (auto& candidate : engine_dir_candidates(inputs))
    if (holds_engine_script(candidate)) return candidate;
  return std::nullopt;
}

fs::path find_node(const PathSearchInputs& inputs, const fs::path& engine_dir) {
  if (inputs.node_variable && !node_problem(*inputs.node_variable)) return *inputs.node_variable;
  if (const auto resources = parent_of(engine_dir)) {
    auto bundled = *resources / "runtime" / platform::node_runtime_file_name();
    if (platform::path_exists(bundled)) return bundled;
  }
  return platform::node_runtime_file_name();
}

std::string variable_text(const char* variable, const fs::path& value) {
  return std::string(variable) + "=" + platform::path_log_text(value);
}

}  // namespace

std::vector<fs::path> engine_dir_candidates(const PathSearchInputs& inputs) {
  std::vector<fs::path> candidates;
  // The order is the precedence: an Engine near the executable wins over one near the working
  // directory.
  append_candidates(candidates, inputs.executable_dir);
  append_candidates(candidates, inputs.working_dir);
  return candidates;
}

std::optional<EnginePaths> resolve_paths_from(const PathSearchInputs& inputs) {
  auto engine_dir = find_engine_dir(inputs);
  if (!engine_dir) return std::nullopt;
  // Must run before the return statement moves `engine_dir` away.
  auto node = find_node(inputs, *engine_dir);
  return EnginePaths{std::move(*engine_dir), std::move(node)};
}

std::vector<std::string> unusable_override_lines(const PathSearchInputs& inputs) {
  std::vector<std::string> lines;
  if (const auto& dir = inputs.engine_dir_variable)
    if (const auto problem = engine_dir_problem(*dir))
      lines.push_back("[shell] " + variable_text(ENGINE_DIR_VARIABLE, *dir) + " ignored: " + *problem +
                      ", searching beside the program and the working directory");
  if (const auto& node = inputs.node_variable)
    if (const auto problem = node_problem(*node))
      lines.push_back("[shell] " + variable_text(NODE_VARIABLE, *node) + " ignored: " + *problem +
                      ", using the bundled or the system runtime");
  return lines;
}

std::string engine_not_found_line(const PathSearchInputs& inputs) {
  std::string line = "[shell] engine not found (no " + std::string(ENGINE_SCRIPT) + "), looked in:";
  const char* separator = " ";
  // A value that is not valid Unicode was never looked in.
  if (inputs.engine_dir_variable && platform::is_valid_unicode(*inputs.engine_dir_variable)) {
    line += separator + variable_text(ENGINE_DIR_VARIABLE, *inputs.engine_dir_variable);
    separator = ", ";
  }
  for (const auto& candidate : engine_dir_candidates(inputs)) {
    line += separator + platform::path_log_text(candidate);
    separator = ", ";
  }
  if (*separator == ' ') line += " nowhere (no program or working directory known)";
  return line;
}

PathSearchInputs path_search_inputs() {
  const auto executable = platform::executable_path();
  return {
      .engine_dir_variable = platform::environment_path(ENGINE_DIR_VARIABLE),
      .node_variable = platform::environment_path(NODE_VARIABLE),
      .executable_dir = executable ? parent_of(*executable) : std::nullopt,
      .working_dir = platform::current_directory(),
  };
}

}  // namespace orvane
