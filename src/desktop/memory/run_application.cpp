// The in-memory backend as a program's facility: no window appears, and the
// run lasts until an exit request (or a signal).
#include <cstdlib>

#include "desktop/end_process.h"
#include "desktop/memory/memory_app.h"
#include "platform/diagnostics.h"

namespace orvane::desktop {

Status run_application(const AppConfig& config, AppHooks hooks) {
  const auto app = std::make_shared<memory::MemoryApp>(config);
  if (const Status setup = app->start(std::move(hooks)); !setup.ok()) {
    platform::write_diagnostic("setup failed: " + setup.error());
    end_process(EXIT_FAILURE);
  }
  end_process(app->wait_for_exit());
}

}  // namespace orvane::desktop
