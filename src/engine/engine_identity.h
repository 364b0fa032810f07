// Telling our Engine's processes from any other program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "engine/engine_context.h"
#include "engine/engine_paths.h"
#include "engine/file_naming.h"
#include "platform/process_identity.h"

namespace orvane {

// Our Engine as seen from outside: the places a launch would use now.
struct EngineSignature {
  std::optional<std::filesystem::path> runtime;  // the runtime's file, canonical; nothing when not found
  std::filesystem::path engine_dir;              // canonical
  FileNaming naming;
};

// True when a process of `identity` is our Engine, started as we start it:
// it runs `engine.runtime` with exactly ENGINE_ARGUMENTS, in
// `engine.engine_dir`. Where the system tells no working directory
// (Windows), the runtime and the arguments decide alone; elsewhere one that
// cannot be read is not ours. No identity or no known runtime: false.
bool is_engine_identity(const std::optional<platform::ProcessIdentity>& identity, const EngineSignature& engine);

// The signature of the Engine that `paths` launches, read from the disk now;
// nothing when the Engine directory is gone.
std::optional<EngineSignature> engine_signature(const EnginePaths& paths);

// True when process `pid` is the Engine that `context`'s search finds now.
bool is_our_engine(const EngineContext& context, std::uint32_t pid);

}  // namespace orvane
