#include "shell/service_status.h"

#include <chrono>

#include "engine/probes.h"
#include "platform/clock.h"

namespace orvane {

bool wait_for_port(int max_probes) {
  for (int probe = 0; probe < max_probes; ++probe) {
    if (port_in_use()) return true;
    platform::sleep_for(std::chrono::milliseconds(500));
  }
  return false;
}

void update_tray_tooltip(const desktop::AppHandle& app) {
  const auto tray = app->tray(TRAY_ICON_ID);
  if (!tray) return;
  // The health check goes first; the port probe only after it said no.
  const bool running = engine_healthy() || port_in_use();
  (void)tray->set_tooltip(running ? TOOLTIP_RUNNING : TOOLTIP_STOPPED);
}

}  // namespace orvane
