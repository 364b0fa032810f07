// Updates of the reference Engine, carried out by the Shell's swap with the
// real update script: one that succeeds, and one whose new version never starts.
#include <gtest/gtest.h>

#include <thread>

#include "engine/engine_process.h"
#include "engine/monitor.h"
#include "engine/probes.h"
#include "support/capture_log.h"
#include "support/engine_dir_state.h"
#include "support/fixture_engine.h"
#include "support/http.h"
#include "support/temp_dir.h"
#include "support/virtual_clock.h"
#include "support/wait.h"
#include "update/update_swap.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::CapturedLog;
using test::copy_reference_engine;
using test::wait_until;

const fs::path REFERENCE_ENGINE = fs::path(ORVANE_SOURCE_DIR) / "resources/engine";

std::string health() { return test::http_exchange(ENGINE_PORT, test::http_request("GET", "/health")); }

// The reference Engine listens on the Engine's own port only.
class UpdateEndToEnd : public testing::Test {
 protected:
  // The tests share one fixed port, so the Engine that a test leaves running is stopped before the
  // next one needs it.
  void TearDown() override {
    CapturedLog quiet;
    stop_engine(context(platform::clock()), state);
  }

  EngineContext context(platform::Clock& clock) const {
    // The search is fed this test's own copy of the Engine as if the variable named it, so the
    // update changes the copy and not the reference directory.
    return {.port = ENGINE_PORT,
            .search = [dir = engine] { return PathSearchInputs{.engine_dir_variable = dir}; },
            .clock = clock};
  }

  // Declared before the Engine's path, because the copy is made inside this directory while the
  // members are initialised.
  test::TempDir root;
  fs::path engine = copy_reference_engine(root.path());
  EngineState state;
};

TEST_F(UpdateEndToEnd, TheShellCarriesARealUpdateThrough) {
  CapturedLog log;
  spawn_managed_engine(context(platform::clock()), state);
  // The monitor gets its own thread: it notices the Engine's exit and runs the swap through the
  // handler, while the test only sends the request and watches the log.
  std::thread monitor([this] { monitor_engine(context(platform::clock()), state, handle_update_exit); });
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }));
  ASSERT_NE(health().find(R"("version":"1.0.0")"), std::string::npos);

  // The 202 says only that the update was accepted; the commit line in the log tells when it is
  // done.
  const std::string reply = test::http_exchange(ENGINE_PORT, test::http_request("POST", "/api/update"));
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 202")) << reply;

  EXPECT_TRUE(log.wait_for_prefix("[update] apply-update --commit 成功", 30s));
  // Set only after the commit, so that the shutdown does not cut the swap short, and before the
  // join, which waits for the monitor to return.
  state.shutting_down = true;
  monitor.join();
  EXPECT_EQ(log.count("[update] exit95 → 开始换装"), 1u);
  EXPECT_EQ(log.count("[update] 新版健康 → 提交"), 1u);
  EXPECT_NE(health().find(R"("version":"1.0.1")"), std::string::npos);
  EXPECT_NE(test::http_exchange(ENGINE_PORT, test::http_request("GET", "/")).find("1.0.1"), std::string::npos);
  EXPECT_FALSE(fs::exists(engine / PENDING_UPDATE_MARKER));
  EXPECT_FALSE(fs::exists(engine / ".previous"));
}

TEST_F(UpdateEndToEnd, ANewVersionThatNeverStartsIsRolledBackAndTheOldOneServes) {
  // No Engine and no monitor run here: the update is staged on disk and the handler is called
  // directly, as if an Engine had just exited for it.
  ASSERT_FALSE(test::stage_broken_update(engine).empty());
  CapturedLog log;
  {
    test::VirtualClock clock{2ms};  // the minute of waiting passes in virtual time
    handle_update_exit(context(clock), state);
  }

  EXPECT_EQ(log.count("[update] apply-update --apply 成功"), 1u);
  EXPECT_EQ(log.count("[update] 新版 60s 内未就绪 → 回滚到旧版"), 1u);
  EXPECT_EQ(log.count("[update] apply-update --rollback 成功"), 1u);
  // Back to real time: the rolled-back Engine is a real process and needs a moment before it
  // answers.
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }));
  EXPECT_NE(health().find(R"("version":"1.0.0")"), std::string::npos);
  // Comparing with the untouched reference shows that the rollback restored the script's content,
  // not just its version number.
  EXPECT_EQ(test::read_file(engine / "orvane-engine.mjs"), test::read_file(REFERENCE_ENGINE / "orvane-engine.mjs"));
  EXPECT_FALSE(fs::exists(engine / PENDING_UPDATE_MARKER));
}

}  // namespace
}  // namespace orvane
