// The Shell's fixed configuration, handed to the desktop when the application is built.
#pragma once

#include <memory>

#include "desktop/app_config.h"
#include "shell/release_delay.h"
#include "shell/service_pages.h"

namespace orvane {

struct ShellConfig final : desktop::AppConfig {
  // The fixed configuration, with the main window's release delay as given.
  explicit ShellConfig(int release_hidden_after_s = DEFAULT_RELEASE_HIDDEN_AFTER_S);

  // What the main window's failure page follows; setup_shell finds it
  // registered with the application and ends it with the start-up watch.
  std::shared_ptr<StartupPhase> startup_phase = std::make_shared<StartupPhase>();
};

// The configuration of this run, built once: it reads the environment, and
// says so when a value there cannot be used.
ShellConfig read_shell_config();

}  // namespace orvane
