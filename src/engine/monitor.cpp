#include "engine/monitor.h"

#include <optional>

#include "engine/engine_process.h"
#include "platform/diagnostics.h"

namespace orvane {
namespace {

void act_on_exit_code(const EngineContext& context, EngineState& state, int code,
                      const UpdateExitHandler& on_update_exit) {
  if (code == EXIT_CODE_UPDATE) {
    on_update_exit(context, state);
  } else if (code == EXIT_CODE_RESTART) {
    log_line("[shell] exit 99 -> restart engine");
    spawn_managed_engine(context, state);
  }
}

}  // namespace

void monitor_engine(const EngineContext& context, EngineState& state, const UpdateExitHandler& on_update_exit) {
  for (;;) {
    context.clock.sleep_for(MONITOR_POLL_INTERVAL);
    if (state.shutting_down) return;
    const auto code = state.take_if_ended();
    if (!code) continue;
    log_line("[shell] engine exited code=", *code);
    if (state.shutting_down) return;
    act_on_exit_code(context, state, *code, on_update_exit);
  }
}

}  // namespace orvane
