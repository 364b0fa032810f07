#include "engine/monitor.h"

#include <optional>

#include "engine/engine_adoption.h"
#include "engine/engine_process.h"
#include "engine/probes.h"
#include "platform/diagnostics.h"

namespace orvane {
namespace {

// The port as last seen while nothing was supervised.
struct IdleWatch {
  platform::Clock::time_point next_check;  // one interval after the watch went idle or last connected
  std::optional<bool> listening;           // the last connect's answer

  void restart(platform::Clock& clock) {
    *this = {.next_check = clock.now() + IDLE_PORT_CHECK_INTERVAL, .listening = {}};
  }
};

void notify(const EngineObserver& on_event, EngineEvent event) {
  if (on_event) on_event(event);
}

// True when it started something new: a relaunch or the update swap.
bool act_on_exit_code(const EngineContext& context, EngineState& state, int code,
                      const UpdateExitHandler& on_update_exit) {
  if (code == EXIT_CODE_UPDATE) {
    on_update_exit(context, state);
    return true;
  }
  if (code == EXIT_CODE_RESTART) {
    log_line("[shell] exit 99 -> restart engine");
    spawn_managed_engine(context, state);
    return true;
  }
  return false;
}

// The observers of a monitor, told on its thread.
struct Observers {
  const EngineObserver& on_event;
  const EngineEndObserver& on_end;
};

void on_engine_end(const EngineContext& context, EngineState& state, const EngineEnd& end,
                   const UpdateExitHandler& on_update_exit, const Observers& observers) {
  if (end.code)
    log_line("[shell] engine exited code=", *end.code);
  else
    log_line(REUSED_ENGINE_ENDED_LINE);
  if (state.shutting_down) return;
  if (observers.on_end) observers.on_end(end);
  const EngineObserver& on_event = observers.on_event;
  notify(on_event, EngineEvent::ended);
  // Without a code there is no request to act on: an adopted Engine ended on
  // its own or was ended, and we cannot tell which.
  if (end.code && act_on_exit_code(context, state, *end.code, on_update_exit))
    notify(on_event, EngineEvent::relaunched);
}

// The first connect comes one interval after the watch went idle.
void check_port_when_due(const EngineContext& context, EngineState& state, IdleWatch& idle,
                         const EngineObserver& on_event) {
  if (context.clock.now() < idle.next_check) return;
  idle.next_check = context.clock.now() + IDLE_PORT_CHECK_INTERVAL;
  const bool listening = port_in_use(context.port);
  if (idle.listening == listening) return;
  idle.listening = listening;
  if (listening && adopt_port_owner(context, state)) idle.restart(context.clock);
  notify(on_event, EngineEvent::port_changed);
}

}  // namespace

void monitor_engine(const EngineContext& context, EngineState& state, const UpdateExitHandler& on_update_exit,
                    const EngineObserver& on_event, const EngineEndObserver& on_end) {
  const Observers observers{.on_event = on_event, .on_end = on_end};
  IdleWatch idle;
  idle.restart(context.clock);
  for (;;) {
    // Woken by the Engine's end itself: an exit is acted on at once.
    state.wait_for_change(context.clock, MONITOR_POLL_INTERVAL);
    if (state.shutting_down) return;
    if (const auto end = state.take_end()) {
      idle.restart(context.clock);
      on_engine_end(context, state, *end, on_update_exit, observers);
      if (state.shutting_down) return;
      continue;
    }
    if (state.watching())
      idle.restart(context.clock);
    else
      check_port_when_due(context, state, idle, on_event);
  }
}

}  // namespace orvane
