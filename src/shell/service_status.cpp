#include "shell/service_status.h"

#include <chrono>

#include "engine/probes.h"
#include "platform/thread.h"
#include "shell/service_commands.h"

namespace orvane {

bool wait_for_port(const EngineContext& context, int max_probes) {
  for (int probe = 0; probe < max_probes; ++probe) {
    if (port_in_use(context.port)) return true;
    context.clock.sleep_for(std::chrono::milliseconds(500));
  }
  return false;
}

void update_tray_tooltip(const desktop::AppHandle& app, const EngineContext& context) {
  const auto tray = app->tray(TRAY_ICON_ID);
  if (!tray) return;
  // The health check goes first; the port probe only after it said no.
  const bool running = engine_healthy(context.port) || port_in_use(context.port);
  (void)tray->set_tooltip(running ? TOOLTIP_RUNNING : TOOLTIP_STOPPED);
}

EngineObserver tooltip_follower(const desktop::AppHandle& app, const EngineContext& context) {
  return [app, context](EngineEvent event) {
    if (event != EngineEvent::relaunched) return update_tray_tooltip(app, context);
    const bool started = platform::start_detached_thread([app, context] {
      (void)wait_for_port(context, SERVICE_PORT_WAIT_PROBES);
      update_tray_tooltip(app, context);
    });
    // Without a thread to wait on, the tooltip tells the state as it is now.
    if (!started) update_tray_tooltip(app, context);
  };
}

}  // namespace orvane
