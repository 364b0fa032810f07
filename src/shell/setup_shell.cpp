#include "shell/setup_shell.h"

#include <cstdlib>
#include <memory>

#include "desktop/end_process.h"
#include "engine/engine_adoption.h"
#include "engine/engine_process.h"
#include "engine/monitor.h"
#include "engine/probes.h"
#include "platform/diagnostics.h"
#include "platform/thread.h"
#include "shell/main_window.h"
#include "shell/notices.h"
#include "shell/service_status.h"
#include "shell/startup_watch.h"
#include "shell/tray_menu.h"
#include "update/update_swap.h"

namespace orvane {
namespace {

void start_thread_or_die(std::function<void()> body) {
  if (platform::start_detached_thread(std::move(body))) return;
  platform::write_diagnostic("failed to spawn thread");
  desktop::end_process(EXIT_FAILURE);
}

// An Engine that already listens is used as it is, and watched when it is ours.
// False when the launch failed, so that nothing is starting.
bool reuse_or_launch_engine(const EngineContext& context, EngineState& state) {
  if (port_in_use(context.port)) {
    log_line("[shell] port ", context.port, " already in use, reuse running engine (no spawn)");
    (void)adopt_port_owner(context, state);
    return true;
  }
  return spawn_managed_engine(context, state);
}

}  // namespace

desktop::Status setup_shell(const desktop::AppHandle& app, const ShellConfig& config) {
  return setup_shell_with(app, {.port = ENGINE_PORT, .search = path_search_inputs, .clock = platform::clock()},
                          config);
}

desktop::Status setup_shell_with(const desktop::AppHandle& app, const EngineContext& context,
                                 const ShellConfig& config) {
  auto state = std::make_shared<EngineState>();
  rollback_pending_update(context);
  const auto phase = app->state().find<StartupPhase>();
  // A window that fails to load says at once that the service is not running,
  // not that it starts for the watch's half minute.
  if (!reuse_or_launch_engine(context, *state) && phase) phase->end();
  start_thread_or_die([context, state, follow = status_follower(app, context), tell = engine_end_notifier(app),
                       show = end_follower(app)] {
    monitor_engine(context, *state, handle_update_exit, follow, [&tell, &show](const EngineEnd& end) {
      tell(end);
      show(end);
    });
  });
  start_thread_or_die([app, context, window = app->window(MAIN_WINDOW), phase] {
    startup_watch(app, context, window, phase);
  });
  app->state().manage(std::move(state));
  return build_tray(app, context, config);
}

}  // namespace orvane
