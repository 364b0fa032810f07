#include "shell/startup_watch.h"

#include "shell/main_window.h"
#include "shell/service_status.h"

namespace orvane {

void startup_watch(const desktop::AppHandle& app, const EngineContext& context,
                   const desktop::WindowHandle& main_window) {
  // The window loaded the Engine's address before the Engine listened; a
  // reload once it does brings the interface back.
  if (wait_for_port(context, STARTUP_WATCH_PROBES) && main_window) reload_page(*main_window);
  update_tray_tooltip(app, context);
}

}  // namespace orvane
