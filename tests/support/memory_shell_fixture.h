// The Shell on the in-memory desktop, for tests with real Engines on the
// Engine's own port: the application, the fixture Engine it is pointed at and
// what the Shell asks of its window and tray icon.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/memory/memory_app.h"
#include "engine/engine_state.h"
#include "shell/service_status.h"
#include "shell/shell_config.h"
#include "support/fixture_engine.h"
#include "support/virtual_clock.h"

namespace orvane::test {

// The requests with which the Shell reloads the page and shows the Engine's state on the tray icon.
inline const desktop::memory::Request RELOAD{"main", "run_script", "location.reload()"};
inline const desktop::memory::Request SET_RUNNING{orvane::TRAY_ICON_ID, "set_tooltip", orvane::TOOLTIP_RUNNING};
inline const desktop::memory::Request SET_STOPPED{orvane::TRAY_ICON_ID, "set_tooltip", orvane::TOOLTIP_STOPPED};

// A MemoryApp with the Shell's configuration, not yet started.
class MemoryShellFixture : public testing::Test {
 protected:
  // Directs the Shell to a fixture Engine with these `launches` (and `update`
  // script, see FixtureEngine) for the rest of the test. The Engine directory
  // outlives the test body, so that whatever still runs at TearDown finds it in place.
  FixtureEngine& use_engine(const std::string& launches, const std::optional<std::string>& update = std::nullopt);

  std::shared_ptr<desktop::memory::MemoryApp> app = std::make_shared<desktop::memory::MemoryApp>(ShellConfig{});

 private:
  std::optional<FixtureEngine> engine_;
  std::optional<UseEngineDir> use_;
};

// The application started and the Shell's tray built, as the service commands
// find them; the managed Engine is stopped after each test.
class StartedTrayFixture : public MemoryShellFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The requests made after the tray was built.
  std::vector<desktop::memory::Request> requests() const;

  // Engines start in real time, so the pauses are real too; the clock records them.
  VirtualClock clock{VirtualClock::REAL_TIME};
  std::shared_ptr<EngineState> state = std::make_shared<EngineState>();
};

}  // namespace orvane::test
