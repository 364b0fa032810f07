#include "update/update_swap.h"

#include "engine/engine_paths.h"
#include "engine/engine_process.h"
#include "engine/port_holder.h"
#include "engine/probes.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "update/script_wait.h"
#include "update/update_lock.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr auto HEALTH_RETRY_PAUSE = 700ms;
constexpr auto PAUSE_BEFORE_ROLLBACK = 1200ms;

// Only the Engine just launched counts: a healthy answer from another (an
// Engine that another Shell started, say) says nothing of the new version.
bool launched_engine_healthy(const EngineContext& context, EngineState& state) {
  if (!engine_healthy(context.port)) return false;
  const auto child = state.child_pid();
  return child && port_owner_pid(context.port) == child;
}

// Polls the health check from right after the launch until it answers or the
// limit, counted in whole seconds, has passed.
bool wait_until_healthy(const EngineContext& context, EngineState& state) {
  const auto start = context.clock.now();
  for (;;) {
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(context.clock.now() - start);
    if (waited >= UPDATE_READINESS_LIMIT) return false;
    if (launched_engine_healthy(context, state)) return true;
    context.clock.sleep_for(HEALTH_RETRY_PAUSE);
  }
}

// Killed outside the lock, as every kill is. The monitor runs this swap, so
// no end of it is seen: the slot lets go of the killed Engine at once.
void kill_new_engine(EngineState& state) {
  if (const auto pid = state.child_pid()) kill_process_tree(*pid);
  state.clear();
}

void roll_back_after_timeout(const EngineContext& context, EngineState& state) {
  log_line("[update] 新版 60s 内未就绪 → 回滚到旧版");
  kill_new_engine(state);
  context.clock.sleep_for(PAUSE_BEFORE_ROLLBACK);
  (void)run_apply_update(context, "--rollback");
  spawn_managed_engine(context, state);
}

// An Engine still serving from the half-swapped directory (its Shell died
// during the swap) would go on running a version the rollback takes off the
// disk, and be reused as if it were the one on disk. Only our own Engine goes.
void stop_engine_on_port(const EngineContext& context) {
  const auto owner = port_owner_pid(context.port);
  if (!owner || judge_port_holder(context, *owner) != PortHolder::our_engine) return;
  log_line("[update] 回滚前先停止端口上的引擎 pid=", *owner);
  kill_engine(context, *owner);
}

}  // namespace

bool run_apply_update(const EngineContext& context, const std::string& argument) {
  const auto paths = resolve_paths(context);
  if (!paths) {
    log_line("[update] resolve_paths 失败，无法换装");
    return false;
  }
  if (!platform::path_exists(paths->engine_dir / UPDATE_SCRIPT)) {
    log_line("[update] 缺 apply-update.mjs，跳过 ", argument);
    return false;
  }
  auto script = platform::spawn_process(
      {.program = paths->node, .arguments = {UPDATE_SCRIPT, argument}, .working_directory = paths->engine_dir});
  const ScriptRun run = script ? wait_for_update_script(*script, context.clock)
                               : ScriptRun(ScriptFailure{.timed_out = false, .error = script.error()});
  if (!run && run.error().timed_out) {
    log_line("[update] apply-update ", argument, " ", UPDATE_SCRIPT_LIMIT.count(), "s 内未结束 → 已终止");
    return false;
  }
  if (!run) {
    log_line("[update] apply-update ", argument, " 启动失败: ", run.error().error.describe());
    return false;
  }
  if (*run == 0) {
    log_line("[update] apply-update ", argument, " 成功");
    return true;
  }
  log_line("[update] apply-update ", argument, " 失败 code=", *run);
  return false;
}

void handle_update_exit(const EngineContext& context, EngineState& state) {
  log_line("[update] exit95 → 开始换装");
  // Held for the whole swap: another Shell's start-up rollback waits for it,
  // and then finds the marker gone, or still there for it to roll back.
  const auto paths = resolve_paths(context);
  const auto lock = paths ? lock_updates(*paths) : std::nullopt;
  if (!run_apply_update(context, "--apply")) {
    log_line("[update] 换装失败 → 回滚并重启旧版");
    (void)run_apply_update(context, "--rollback");
    spawn_managed_engine(context, state);
    return;
  }
  spawn_managed_engine(context, state);
  if (!wait_until_healthy(context, state)) return roll_back_after_timeout(context, state);
  log_line("[update] 新版健康 → 提交");
  (void)run_apply_update(context, "--commit");
}

void rollback_pending_update(const EngineContext& context) {
  const auto paths = resolve_paths(context);
  if (!paths) return;
  // A swap another Shell is making goes first; then the marker is gone, or it
  // is left by a Shell that died during the swap.
  const auto lock = lock_updates(*paths);
  if (!platform::path_exists(paths->engine_dir / PENDING_UPDATE_MARKER)) return;
  log_line("[update] 启动检测到残留 pending → 回滚到已知 good");
  stop_engine_on_port(context);
  (void)run_apply_update(context, "--rollback");
}

}  // namespace orvane
