// The Shell on the in-memory desktop, for tests with real Engines on a port
// of the test's own: the application, the fixture Engine it is pointed at and
// what the Shell asks of its window and tray icon.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "desktop/memory/memory_app.h"
#include "engine/engine_state.h"
#include "shell/service_status.h"
#include "shell/tray_icon.h"
#include "shell/shell_config.h"
#include "support/engine_fixture.h"
#include "support/virtual_clock.h"

namespace orvane::test {

// The requests with which the Shell reloads the page and shows the Engine's state on the tray icon.
inline const desktop::memory::Request RELOAD{"main", "run_script", "location.reload()"};
// The request with which the Shell has a window left on its failure page try the Engine's page again.
inline const desktop::memory::Request RETRY{"main", "retry_failed_load", ""};
// The request with which the Shell has the window say that the service is not running.
inline const desktop::memory::Request SHOW_DOWN{"main", "show_failure_page", ""};
inline const desktop::memory::Request SET_RUNNING{orvane::TRAY_ICON_ID, "set_tooltip", orvane::TOOLTIP_RUNNING};
inline const desktop::memory::Request SET_STOPPED{orvane::TRAY_ICON_ID, "set_tooltip", orvane::TOOLTIP_STOPPED};

// A MemoryApp with the Shell's configuration, not yet started.
class MemoryShellFixture : public EngineFixture {
 protected:
  std::shared_ptr<desktop::memory::MemoryApp> app = std::make_shared<desktop::memory::MemoryApp>(ShellConfig{});
};

// The application started and the Shell's tray built, as the service commands
// find them; the managed Engine is stopped after each test. The tray's own
// menu handlers work with the context as SetUp finds it, without an Engine.
class StartedTrayFixture : public MemoryShellFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The requests made after the tray was built.
  std::vector<desktop::memory::Request> requests() const;

  using MemoryShellFixture::context;
  // The test's context with the fixture's clock.
  EngineContext context() { return context(clock); }

  // Engines start in real time, so the pauses are real too; the clock records them.
  VirtualClock clock{VirtualClock::REAL_TIME};
  std::shared_ptr<EngineState> state = std::make_shared<EngineState>();
};

}  // namespace orvane::test
