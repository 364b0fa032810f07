/*
 * Starts the in-memory application with its tray before each test and stops the Engine after it.
 */
#include "support/memory_shell_fixture.h"

#include <algorithm>

#include "engine/engine_process.h"
#include "shell/tray_menu.h"
#include "support/capture_log.h"

namespace orvane::test {

void StartedTrayFixture::SetUp() {
  ASSERT_TRUE(app->start({}).ok());
  ASSERT_TRUE(build_tray(app, context(), ShellConfig{}).ok());
}

void StartedTrayFixture::TearDown() {
  CapturedLog quiet;
  stop_engine(context(), *state);
}

std::vector<desktop::memory::Request> StartedTrayFixture::requests() const {
  auto all = app->journal().requests();
  // Erases through create_tray itself; this relies on SetUp having built the tray, as end() + 1
  // would be invalid.
  all.erase(all.begin(), std::ranges::find(all, "create_tray", &desktop::memory::Request::action) + 1);
  return all;
}

}  // namespace orvane::test
