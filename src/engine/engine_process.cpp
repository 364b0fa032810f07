#include "engine/engine_process.h"

#include "engine/engine_group.h"
#include "engine/engine_paths.h"
#include "engine/port_holder.h"
#include "engine/probes.h"
#include "engine/process_description.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"

namespace orvane {

std::optional<platform::WatchedProcess> spawn_engine(const EngineContext& context) {
  const auto paths = resolve_launch_paths(context);
  if (!paths) return std::nullopt;
  // Every launch joins the group of its Engine directory, so that a stop ends
  // all it started, even processes that left its tree.
  auto engine = platform::spawn_kept_process({.program = paths->node,
                                              .arguments = ENGINE_ARGUMENTS,
                                              .working_directory = paths->engine_dir,
                                              .group = engine_group(*paths)});
  if (!engine) {
    log_line("[shell] engine spawn failed: ", engine.error().describe());
    return std::nullopt;
  }
  log_line("[shell] engine spawned pid=", engine->pid(), " node=", platform::path_log_text(paths->node),
           " dir=", platform::path_log_text(paths->engine_dir));
  return std::move(*engine);
}

bool spawn_managed_engine(const EngineContext& context, EngineState& state) {
  bool failed = false;
  (void)state.launch_unless_running([&context, &failed] {
    auto child = spawn_engine(context);
    failed = !child;
    return child;
  });
  return !failed;
}

void kill_process_tree(std::uint32_t pid) { platform::kill_process_tree(pid); }

namespace {

// A port owner the Shell did not start is killed only when it is our Engine;
// anything else that listens there is none of our business.
void stop_port_owner(const EngineContext& context, std::uint32_t owner) {
  switch (judge_port_holder(context, owner)) {
    case PortHolder::our_engine:
      log_line("[svc] stop: kill 复用引擎(按端口) pid=", owner);
      return kill_engine(context, owner);
    case PortHolder::foreign:
      return log_line("[svc] stop: 端口占用者不是引擎，不 kill ", describe_process(owner));
    case PortHolder::shields_us:
      return log_line("[svc] stop: 端口占用者是本进程或其上级，不 kill ", describe_process(owner));
  }
}

}  // namespace

void stop_engine(const EngineContext& context, EngineState& state) {
  // Marked before the kill: the monitor may see the end before the slot is emptied.
  state.expect_end();
  if (const auto pid = state.child_pid()) {
    log_line("[svc] stop: kill 托管引擎进程树 pid=", *pid);
    kill_engine(context, *pid);
  } else if (const auto owner = port_owner_pid(context.port)) {
    stop_port_owner(context, *owner);
  } else {
    log_line("[svc] stop: 未发现运行中的引擎");
  }
  state.clear();
}

}  // namespace orvane
