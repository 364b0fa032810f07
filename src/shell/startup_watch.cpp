#include "shell/startup_watch.h"

#include "shell/main_window.h"
#include "shell/service_status.h"

namespace orvane {

void startup_watch(const desktop::AppHandle& app, const EngineContext& context,
                   const desktop::WindowHandle& main_window, const std::shared_ptr<StartupPhase>& phase) {
  const bool opened = wait_for_port(context, STARTUP_WATCH_PROBES);
  // Ended before the reload: a load that fails even so says the service is not running.
  if (phase) phase->end();
  // The window loaded the Engine's address as it opened: where the Engine did
  // not listen yet, its failure page gives way to the interface now. A page
  // that loaded is left as it is: asking for it again would load it twice.
  if (opened && main_window) (void)main_window->retry_failed_load();
  // The starting page must not promise a start that is over.
  if (!opened && phase && main_window) (void)main_window->retry_failed_load();
  update_tray_tooltip(app, context);
}

}  // namespace orvane
