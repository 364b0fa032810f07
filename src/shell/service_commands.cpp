#include "shell/service_commands.h"

#include "engine/engine_process.h"
#include "engine/probes.h"
#include "platform/diagnostics.h"
#include "platform/thread.h"
#include "shell/main_window.h"
#include "shell/service_status.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr auto PAUSE_AFTER_CLEANUP = 1s;
constexpr auto PAUSE_BEFORE_STOP_STATUS = 600ms;
constexpr auto PAUSE_BEFORE_RESTART = 1200ms;

// Looked up now, not at start-up: the page to reload is whatever the window shows.
void reload_main_window(const desktop::AppHandle& app) {
  if (const auto window = app->window(MAIN_WINDOW)) reload_page(*window);
}

// A process that holds the port without answering would make the new Engine fail to listen.
void clean_up_unhealthy_port_holder(const EngineContext& context) {
  if (!port_in_use(context.port)) return;
  const auto owner = port_owner_pid(context.port);
  if (!owner) return;
  log_line("[svc] start: 端口 ", context.port, " 被 pid=", *owner, " 占用但不健康，先清理");
  kill_process_tree(*owner);
  context.clock.sleep_for(PAUSE_AFTER_CLEANUP);
}

void worker(const desktop::AppHandle& app, const EngineContext& context, EngineState& state, ServiceCommand command) {
  switch (command) {
    case ServiceCommand::start:
      return start_worker(app, context, state);
    case ServiceCommand::stop:
      return stop_worker(app, context, state);
    case ServiceCommand::restart:
      return restart_worker(app, context, state);
  }
}

}  // namespace

void run_service_command(const desktop::AppHandle& app, const EngineContext& context, ServiceCommand command) {
  auto state = app->state().find<EngineState>();
  if (!state) return;
  const bool started = platform::start_detached_thread(
      [app, context, state = std::move(state), command] { worker(app, context, *state, command); });
  if (!started) log_line("[svc] failed to spawn thread");
}

bool service_start(const EngineContext& context, EngineState& state) {
  if (engine_healthy(context.port)) {
    log_line("[svc] start: 引擎已在运行且健康，跳过");
    return true;
  }
  clean_up_unhealthy_port_holder(context);
  if (!spawn_managed_engine(context, state)) {
    log_line(START_FAILED_LINE);
    return false;
  }
  log_line("[svc] start: 已拉起引擎");
  return true;
}

void start_worker(const desktop::AppHandle& app, const EngineContext& context, EngineState& state) {
  if (service_start(context, state)) (void)wait_for_port(context, SERVICE_PORT_WAIT_PROBES);
  update_tray_tooltip(app, context);
  reload_main_window(app);
}

void stop_worker(const desktop::AppHandle& app, const EngineContext& context, EngineState& state) {
  stop_engine(context, state);
  context.clock.sleep_for(PAUSE_BEFORE_STOP_STATUS);
  update_tray_tooltip(app, context);
}

void restart_worker(const desktop::AppHandle& app, const EngineContext& context, EngineState& state) {
  stop_engine(context, state);
  context.clock.sleep_for(PAUSE_BEFORE_RESTART);
  start_worker(app, context, state);
}

}  // namespace orvane
