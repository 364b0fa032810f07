#include "shell/service_status.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "engine/probes.h"
#include "platform/thread.h"
#include "shell/main_window.h"
#include "shell/service_pages.h"
#include "shell/tray_icon.h"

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

void retry_engine_page(const desktop::AppHandle& app) {
  if (const auto window = app->window(MAIN_WINDOW)) (void)window->retry_failed_load();
}

void show_service_down(const desktop::AppHandle& app) {
  if (const auto phase = app->state().find<StartupPhase>()) phase->end();
  if (const auto window = app->window(MAIN_WINDOW)) (void)window->show_failure_page();
}

EngineEndObserver end_follower(const desktop::AppHandle& app) {
  return [app](const EngineEnd& end) {
    if (ended_unasked(end)) show_service_down(app);
  };
}

namespace {

// The tooltip and the page both follow what the monitor saw.
void show_engine_state(const desktop::AppHandle& app, const EngineContext& context) {
  update_tray_tooltip(app, context);
  retry_engine_page(app);
}

// Relaunches not yet followed by a tooltip update. One thread waits for them
// all, so that an Engine that relaunches again and again (and never listens)
// leaves one waiting thread, not one per relaunch.
using PendingRelaunches = std::shared_ptr<std::atomic<int>>;

void follow_relaunches(const desktop::AppHandle& app, const EngineContext& context, const PendingRelaunches& pending) {
  for (;;) {
    const int covered = pending->load();
    (void)wait_for_port(context, SERVICE_PORT_WAIT_PROBES);
    show_engine_state(app, context);
    if (pending->fetch_sub(covered) == covered) return;
  }
}

}  // namespace

EngineObserver status_follower(const desktop::AppHandle& app, const EngineContext& context) {
  auto pending = std::make_shared<std::atomic<int>>(0);
  return [app, context, pending](EngineEvent event) {
    if (event != EngineEvent::relaunched) return show_engine_state(app, context);
    if (pending->fetch_add(1) > 0) return;  // the thread that waits will wait for this one too
    if (platform::start_detached_thread([app, context, pending] { follow_relaunches(app, context, pending); })) return;
    // Without a thread to wait on, the tooltip tells the state as it is now.
    pending->store(0);
    show_engine_state(app, context);
  };
}

}  // namespace orvane
