#include "shell/run.h"

#include <cstdlib>

#include "desktop/app.h"
#include "platform/diagnostics.h"
#include "shell/main_window.h"
#include "shell/setup_shell.h"
#include "shell/shell_config.h"

namespace orvane {

void run() {
  desktop::AppHooks hooks{
      .setup = setup_shell,
      .on_window_event = handle_window_event,
      .open_links_externally = true,
  };
  const desktop::Status failure = desktop::run_application(ShellConfig{}, std::move(hooks));
  platform::write_diagnostic("failed to run the application: " + failure.error());
  std::_Exit(EXIT_FAILURE);
}

}  // namespace orvane
