/*
 * Joins the configuration to the start-up and window hooks, then gives the calling thread to the
 * event loop.
 */
#include "shell/run.h"

#include <cstdlib>

#include "desktop/app.h"
#include "platform/diagnostics.h"
#include "shell/main_window.h"
#include "shell/setup_shell.h"
#include "shell/shell_config.h"

namespace orvane {

void run() {
  const ShellConfig config;
  desktop::AppHooks hooks{
      // The window's failure page and the start-up watch share the phase.
      .setup =
          [phase = config.startup_phase](const desktop::AppHandle& app) {
            // Must come before setup_shell, which looks the phase up to end it when the launch
            // fails.
            app->state().manage(phase);
            return setup_shell(app);
          },
      .on_window_event = handle_window_event,
      .open_links_externally = true,
  };
  const desktop::Status failure = desktop::run_application(config, std::move(hooks));
  platform::write_diagnostic("failed to run the application: " + failure.error());
  // Skips static destructors, which detached threads could otherwise run into.
  std::_Exit(EXIT_FAILURE);
}

}  // namespace orvane
