// What the user sees of the service: the tray tooltip, and waiting for the port.
#pragma once

#include "desktop/app.h"
#include "engine/engine_context.h"
#include "engine/monitor.h"

namespace orvane {

// How many probes a start and a relaunch wait for the port, 500 ms apart.
inline constexpr int SERVICE_PORT_WAIT_PROBES = 40;

// Probes the context's port up to `max_probes` times, pausing 500 ms on its
// clock after each "no"; true at the first "yes".
bool wait_for_port(const EngineContext& context, int max_probes);

// Sets the tray tooltip to running (healthy, or at least listening) or
// stopped; does nothing, and probes nothing, while there is no tray icon.
void update_tray_tooltip(const desktop::AppHandle& app, const EngineContext& context);

// Where a failed load left the Shell's own page in the main window, loads the
// Engine's address again, so that an Engine that answers now shows.
void retry_engine_page(const desktop::AppHandle& app);

// The service is down and stays down: the start-up phase is over, and the
// main window shows the Shell's page that says so in place of an Engine's
// page that no longer answers. A start brings the Engine's page back.
void show_service_down(const desktop::AppHandle& app);

// What the engine monitor tells of an end, turned into the window's page: an
// end that nobody asked for leaves the service down, and the window says so
// at once. After 95 and 99 the Engine's page shows its own progress.
EngineEndObserver end_follower(const desktop::AppHandle& app);

// What the engine monitor tells, turned into the tooltip and, where the main
// window shows the Shell's page for a failed load, into a new try of the
// Engine's page: at once after an exit or a change of the port (an Engine
// started by hand among them); after a relaunch, once its port opens or the
// port wait of a start runs out, on a thread of its own so that the monitor
// goes on watching the new Engine meanwhile.
EngineObserver status_follower(const desktop::AppHandle& app, const EngineContext& context);

}  // namespace orvane
