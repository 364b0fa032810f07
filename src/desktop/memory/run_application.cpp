// The in-memory backend as a program's facility: no window appears, and the
// run lasts until an exit request (or a signal).
#include <cstdio>
#include <cstdlib>

#include "desktop/memory/memory_app.h"
#include "platform/diagnostics.h"

namespace orvane::desktop {

Status run_application(const AppConfig& config, AppHooks hooks) {
  const auto app = std::make_shared<memory::MemoryApp>(config);
  if (const Status setup = app->start(std::move(hooks)); !setup.ok()) {
    platform::write_diagnostic("setup failed: " + setup.error());
    platform::drain_diagnostics();
    std::_Exit(EXIT_FAILURE);
  }
  const int code = app->wait_for_exit();
  // Worker threads may still be running: end the process without running
  // static destructors under their feet.
  platform::drain_diagnostics();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace orvane::desktop
