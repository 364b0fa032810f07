#include "shell/run.h"

#include <cstdlib>
#include <memory>

#include "desktop/app.h"
#include "desktop/end_process.h"
#include "platform/diagnostics.h"
#include "shell/main_window.h"
#include "shell/quit.h"
#include "shell/setup_shell.h"
#include "shell/shell_config.h"
#include "shell/user_log.h"

namespace orvane {

void run() {
  // First: the configuration's own lines go to the log too, and nothing is started yet.
  start_user_log();
  const auto config = std::make_shared<const ShellConfig>(read_shell_config());
  desktop::AppHooks hooks{
      // The window's failure page and the start-up watch share the phase.
      .setup =
          [config](const desktop::AppHandle& app) {
            app->state().manage(config->startup_phase);
            return setup_shell(app, *config);
          },
      .on_window_event = handle_window_event,
      // Ending from outside (the installer, the session's end) is the tray's quit.
      .on_end_request = quit_shell,
      .open_links_externally = true,
  };
  const desktop::Status failure = desktop::run_application(*config, std::move(hooks));
  platform::write_diagnostic("failed to run the application: " + failure.error());
  desktop::end_process(EXIT_FAILURE);
}

}  // namespace orvane
