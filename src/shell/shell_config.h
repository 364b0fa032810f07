// The Shell's fixed configuration, handed to the desktop when the application is built.
#pragma once

#include "desktop/app_config.h"

namespace orvane {

struct ShellConfig final : desktop::AppConfig {
  ShellConfig();
};

}  // namespace orvane
