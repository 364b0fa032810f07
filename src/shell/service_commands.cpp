#include "shell/service_commands.h"

#include <memory>
#include <optional>

#include "engine/engine_process.h"
#include "engine/port_holder.h"
#include "engine/probes.h"
#include "engine/process_description.h"
#include "platform/diagnostics.h"
#include "shell/command_queue.h"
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

// Why the start leaves `owner` alone and launches nothing; nothing when it is our Engine to kill.
std::optional<const char*> reason_to_spare(PortHolder holder) {
  if (holder == PortHolder::foreign) return " 被非引擎进程占用，不拉起引擎 ";
  if (holder == PortHolder::shields_us) return " 被本进程或其上级占用，不拉起引擎 ";
  return std::nullopt;
}

// A process that holds the port without answering would make the new Engine
// fail to listen. Only our own Engine is killed; false when the holder is
// another program, and the launch would fail against it.
bool clean_up_unhealthy_port_holder(const EngineContext& context, EngineState& state) {
  if (!port_in_use(context.port)) return true;
  const auto owner = port_owner_pid(context.port);
  if (!owner) return true;
  if (const auto reason = reason_to_spare(judge_port_holder(context, *owner, state.child_pid()))) {
    log_line("[svc] start: 端口 ", context.port, *reason, describe_process(*owner));
    return false;
  }
  log_line("[svc] start: 端口 ", context.port, " 被 pid=", *owner, " 占用但不健康，先清理");
  state.expect_end();  // the holder may be the Engine we watch: its end is ours, not a crash
  kill_engine(context, *owner);
  context.clock.sleep_for(PAUSE_AFTER_CLEANUP);
  return true;
}

const char* command_key(ServiceCommand command) {
  switch (command) {
    case ServiceCommand::start:
      return "start";
    case ServiceCommand::stop:
      return "stop";
    case ServiceCommand::restart:
      return "restart";
  }
  return "";
}

// The application's one queue of service commands, made at the first command.
std::shared_ptr<CommandQueue> command_queue(const desktop::AppHandle& app) {
  if (auto queue = app->state().find<CommandQueue>()) return queue;
  app->state().manage(std::make_shared<CommandQueue>());  // the first registration stays
  return app->state().find<CommandQueue>();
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

// One command at a time: two that overlap would each launch or kill an
// Engine, and the slot could end up with one that lost the port. A burst of
// the same choice runs once more at most, whatever its size.
void run_service_command(const desktop::AppHandle& app, const EngineContext& context, ServiceCommand command) {
  auto state = app->state().find<EngineState>();
  if (!state) return;
  const bool queued = command_queue(app)->submit(
      command_key(command), [app, context, state = std::move(state), command] { worker(app, context, *state, command); });
  if (!queued) log_line("[svc] failed to spawn thread");
}

bool service_start(const EngineContext& context, EngineState& state) {
  if (engine_healthy(context.port)) {
    log_line("[svc] start: 引擎已在运行且健康，跳过");
    return true;
  }
  if (!clean_up_unhealthy_port_holder(context, state)) return false;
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
  // What still listens there (another program that the stop spares) shows as it is.
  if (!port_in_use(context.port)) show_service_down(app);
}

void restart_worker(const desktop::AppHandle& app, const EngineContext& context, EngineState& state) {
  stop_engine(context, state);
  context.clock.sleep_for(PAUSE_BEFORE_RESTART);
  start_worker(app, context, state);
}

}  // namespace orvane
