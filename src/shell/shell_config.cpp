#include "shell/shell_config.h"

#include "engine/probes.h"
#include "shell/main_window.h"

namespace orvane {

ShellConfig::ShellConfig() {
  identity = {.product_name = "Orvane", .version = "1.0.8", .identifier = "com.orvane.shell"};
  windows = {{
      .label = MAIN_WINDOW,
      .title = "Orvane 星禾引擎",
      .url = "http://127.0.0.1:" + std::to_string(ENGINE_PORT) + "/",
      .width = 1400,
      .height = 900,
      .min_width = 1024,
      .min_height = 700,
      .centered = true,
  }};
}

}  // namespace orvane
