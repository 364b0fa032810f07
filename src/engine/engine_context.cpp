#include "engine/engine_context.h"

#include "platform/diagnostics.h"

namespace orvane {

std::optional<EnginePaths> resolve_paths(const EngineContext& context) { return resolve_paths_from(context.search()); }

std::optional<EnginePaths> resolve_launch_paths(const EngineContext& context) {
  // One reading of the inputs, so that the lines tell of the search made.
  const auto inputs = context.search();
  for (const auto& line : unusable_override_lines(inputs)) platform::write_diagnostic(line);
  auto paths = resolve_paths_from(inputs);
  if (!paths) platform::write_diagnostic(engine_not_found_line(inputs));
  return paths;
}

}  // namespace orvane
