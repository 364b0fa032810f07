#include "engine/engine_process.h"

#include "engine/engine_paths.h"
#include "engine/probes.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"

namespace orvane {

std::optional<platform::ChildProcess> spawn_engine(const EngineContext& context) {
  const auto paths = resolve_launch_paths(context);
  if (!paths) return std::nullopt;
  auto child = platform::spawn_process(
      {.program = paths->node, .arguments = {ENGINE_SCRIPT}, .working_directory = paths->engine_dir});
  if (!child) {
    log_line("[shell] engine spawn failed: ", child.error().describe());
    return std::nullopt;
  }
  log_line("[shell] engine spawned pid=", child->pid(), " node=", platform::path_text(paths->node),
           " dir=", platform::path_text(paths->engine_dir));
  return std::move(*child);
}

bool spawn_managed_engine(const EngineContext& context, EngineState& state) {
  auto child = spawn_engine(context);
  if (child) state.store(std::move(*child));
  return child.has_value();
}

void kill_process_tree(std::uint32_t pid) { platform::kill_process_tree(pid); }

void stop_engine(const EngineContext& context, EngineState& state) {
  if (const auto pid = state.child_pid()) {
    log_line("[svc] stop: kill 托管引擎进程树 pid=", *pid);
    kill_process_tree(*pid);
  } else if (const auto owner = port_owner_pid(context.port)) {
    log_line("[svc] stop: kill 复用引擎(按端口) pid=", *owner);
    kill_process_tree(*owner);
  } else {
    log_line("[svc] stop: 未发现运行中的引擎");
  }
  (void)state.take();
}

}  // namespace orvane
