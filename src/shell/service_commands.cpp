#include "shell/service_commands.h"

#include "engine/engine_process.h"
#include "engine/probes.h"
#include "platform/clock.h"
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
void clean_up_unhealthy_port_holder() {
  if (!port_in_use()) return;
  const auto owner = port_owner_pid();
  if (!owner) return;
  log_line("[svc] start: 端口 ", ENGINE_PORT, " 被 pid=", *owner, " 占用但不健康，先清理");
  kill_process_tree(*owner);
  platform::sleep_for(PAUSE_AFTER_CLEANUP);
}

void worker(const desktop::AppHandle& app, EngineState& state, ServiceCommand command) {
  switch (command) {
    case ServiceCommand::start:
      return start_worker(app, state);
    case ServiceCommand::stop:
      return stop_worker(app, state);
    case ServiceCommand::restart:
      return restart_worker(app, state);
  }
}

}  // namespace

void run_service_command(const desktop::AppHandle& app, ServiceCommand command) {
  auto state = app->state().find<EngineState>();
  if (!state) return;
  const bool started =
      platform::start_detached_thread([app, state = std::move(state), command] { worker(app, *state, command); });
  if (!started) log_line("[svc] failed to spawn thread");
}

void service_start(EngineState& state) {
  if (engine_healthy()) {
    log_line("[svc] start: 引擎已在运行且健康，跳过");
    return;
  }
  clean_up_unhealthy_port_holder();
  spawn_managed_engine(state);
  log_line("[svc] start: 已拉起引擎");
}

void start_worker(const desktop::AppHandle& app, EngineState& state) {
  service_start(state);
  (void)wait_for_port(SERVICE_PORT_WAIT_PROBES);
  update_tray_tooltip(app);
  reload_main_window(app);
}

void stop_worker(const desktop::AppHandle& app, EngineState& state) {
  stop_engine(state);
  platform::sleep_for(PAUSE_BEFORE_STOP_STATUS);
  update_tray_tooltip(app);
}

void restart_worker(const desktop::AppHandle& app, EngineState& state) {
  stop_engine(state);
  platform::sleep_for(PAUSE_BEFORE_RESTART);
  start_worker(app, state);
}

}  // namespace orvane
