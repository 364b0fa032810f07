#include "engine/engine_context.h"

namespace orvane {

std::optional<EnginePaths> resolve_paths(const EngineContext& context) { return resolve_paths_from(context.search()); }

}  // namespace orvane
