// The Shell's fixed configuration, handed to the desktop when the application is built.
#pragma once

#include <memory>

#include "desktop/app_config.h"
#include "shell/service_pages.h"

namespace orvane {

struct ShellConfig final : desktop::AppConfig {
  ShellConfig();

  // What the main window's failure page follows; setup_shell finds it
  // registered with the application and ends it with the start-up watch.
  std::shared_ptr<StartupPhase> startup_phase = std::make_shared<StartupPhase>();
};

}  // namespace orvane
