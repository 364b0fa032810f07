// Telling our Engine's processes from any other program, and naming their group.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/engine_context.h"
#include "engine/engine_paths.h"
#include "platform/process_identity.h"

namespace orvane {

// How the platform names files: whether Windows' rules hold ('\' separates
// as well as '/', and letters match in any case). Windows also tells no
// other process's working directory.
struct FileNaming {
  bool windows = false;
};

// The file naming of the platform we run on.
FileNaming host_file_naming();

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

// The group name (LaunchSpec::group) of the Engines of `engine_dir`, a
// canonical path: "orvane-engine-" and 16 hex digits that depend on the
// directory alone, the same in every run and every version of the Shell.
std::string engine_group_name(const std::filesystem::path& engine_dir, const FileNaming& naming = host_file_naming());

// The group name of the Engines that `paths` launches, however its directory is written.
std::string engine_group(const EnginePaths& paths);

// "pid={pid} program={executable}" for a log line, made printable as every
// line is (printable_text); "program=?" when the program is unknown.
std::string describe_process(std::uint32_t pid, const std::optional<platform::ProcessIdentity>& identity);

// The description of process `pid` as it runs now.
std::string describe_process(std::uint32_t pid);

}  // namespace orvane
