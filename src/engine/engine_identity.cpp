#include "engine/engine_identity.h"

#include <vector>

#include "platform/program_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The runtime's own file: another file, under the runtime's name or not, may
// be any program, or another runtime that our launch would not run.
bool runs_runtime(const fs::path& executable, const EngineSignature& engine) {
  return engine.runtime && comparable(executable, engine.naming) == comparable(*engine.runtime, engine.naming);
}

// Our launch adds no runtime option and nothing after the script, and names
// the script as it is named in the Engine directory.
bool started_as_engine(const std::vector<std::string>& arguments) { return arguments == ENGINE_ARGUMENTS; }

// With the script named relative to it, the working directory says whose
// Engine runs. Windows does not tell it: there the runtime, which an install
// keeps beside its Engine directory, has to stand for it. Anywhere else, one
// that cannot be read may be any directory.
bool works_in_engine_dir(const std::optional<fs::path>& working_directory, const EngineSignature& engine) {
  if (!working_directory) return engine.naming.windows;
  return comparable(*working_directory, engine.naming) == comparable(engine.engine_dir, engine.naming);
}

// A bare name is what the launch's search finds for it; links resolved, as
// the system names a process's program by the file it runs.
std::optional<fs::path> runtime_file(const fs::path& node) {
  auto file = platform::program_file(node);
  return file ? canonical_path(*file) : std::nullopt;
}

}  // namespace

bool is_engine_identity(const std::optional<platform::ProcessIdentity>& identity, const EngineSignature& engine) {
  return identity && runs_runtime(identity->executable, engine) && started_as_engine(identity->arguments) &&
         works_in_engine_dir(identity->working_directory, engine);
}

std::optional<EngineSignature> engine_signature(const EnginePaths& paths) {
  auto engine_dir = canonical_path(paths.engine_dir);
  if (!engine_dir) return std::nullopt;
  return EngineSignature{runtime_file(paths.node), std::move(*engine_dir), host_file_naming()};
}

bool is_our_engine(const EngineContext& context, std::uint32_t pid) {
  const auto paths = resolve_paths(context);
  if (!paths) return false;
  const auto engine = engine_signature(*paths);
  return engine && is_engine_identity(platform::process_identity(pid), *engine);
}

}  // namespace orvane
