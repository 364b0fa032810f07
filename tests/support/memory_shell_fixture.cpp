#include "support/memory_shell_fixture.h"

#include <algorithm>

#include "engine/engine_process.h"
#include "shell/tray_menu.h"
#include "support/capture_log.h"

namespace orvane::test {

FixtureEngine& MemoryShellFixture::use_engine(const std::string& launches, const std::optional<std::string>& update) {
  engine_.emplace(launches, update);
  use_.emplace(engine_->dir());
  return *engine_;
}

void StartedTrayFixture::SetUp() {
  ASSERT_TRUE(app->start({}).ok());
  ASSERT_TRUE(build_tray(app).ok());
}

void StartedTrayFixture::TearDown() {
  CapturedLog quiet;
  stop_engine(*state);
}

std::vector<desktop::memory::Request> StartedTrayFixture::requests() const {
  auto all = app->journal().requests();
  all.erase(all.begin(), std::ranges::find(all, "create_tray", &desktop::memory::Request::action) + 1);
  return all;
}

}  // namespace orvane::test
