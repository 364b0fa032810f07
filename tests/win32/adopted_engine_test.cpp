// An Engine the Shell did not start, adopted and watched on Windows: its exit
// code is known here, so 99 and 95 are acted on as for the Shell's own child.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_paths.h"
#include "engine/engine_state.h"
#include "engine/monitor.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/watched_process.h"
#include "support/capture_log.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "update/update_swap.h"
#include "support/win32/helper_program.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An Engine directory whose runtime is the helper program: a relaunch starts
// the helper, which ends with code 2 as the Engine script there does not tell
// it to stay, and so does an update script run.
class Win32AdoptedEngine : public testing::Test {
 protected:
  // The Engine the monitor relaunched (the helper, which ends at once) must be
  // gone before its directory can be removed.
  void TearDown() override {
    state.shutting_down = true;
    if (monitor.joinable()) monitor.join();
    EXPECT_TRUE(test::wait_until([&] { return !state.child_pid() || state.take_end(); }));
  }

  EngineContext context() {
    return {.port = 1,  // nothing listens there
            .search = [this] { return PathSearchInputs{.engine_dir_variable = engine, .node_variable = runtime}; },
            .clock = platform::clock()};
  }

  // A stand-in Engine that someone else started: it ends with `code` once told to.
  void adopt_stand_in(const char* code) {
    std::uint32_t pid = 0;
    {
      auto stand_in = platform::spawn_process({runtime, {"exit-on", platform::path_text(signal), code}, {}});
      ASSERT_TRUE(stand_in.ok()) << stand_in.error().describe();
      pid = stand_in->pid();
    }  // released: the Shell holds it no more than any other process
    auto watch = platform::watch_process(pid);
    ASSERT_TRUE(watch.ok()) << watch.error().describe();
    ASSERT_TRUE(state.adopt(std::move(*watch)));
  }

  void run_monitor() {
    monitor = std::thread([this] {
      monitor_engine(context(), state, handle_update_exit, [this](EngineEvent event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
      });
    });
  }

  void end_stand_in() { tree.write(signal.filename(), "end"); }

  const test::TempDir tree;
  const fs::path engine = tree.write(fs::path("engine") / ENGINE_SCRIPT, "// engine").parent_path();
  const fs::path runtime = test::helper_path();
  const fs::path signal = tree.path() / "end";
  EngineState state;
  std::mutex mutex;
  std::vector<EngineEvent> events;
  std::thread monitor;
};

TEST_F(Win32AdoptedEngine, Exit99StartsANewManagedEngine) {
  ASSERT_NO_FATAL_FAILURE(adopt_stand_in("99"));
  const test::CapturedLog log;
  run_monitor();
  end_stand_in();

  ASSERT_TRUE(test::wait_until([&] { return log.count_prefix("[shell] engine spawned pid=") > 0; }))
      << testing::PrintToString(log.lines());
  const auto lines = log.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[shell] engine exited code=99");
  EXPECT_EQ(lines[1], "[shell] exit 99 -> restart engine");
  EXPECT_TRUE(lines[2].starts_with("[shell] engine spawned pid=")) << lines[2];
  EXPECT_TRUE(lines[2].ends_with(" node=" + platform::path_text(runtime) + " dir=" + platform::path_text(engine)))
      << lines[2];
  std::lock_guard lock(mutex);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], EngineEvent::ended);
  EXPECT_EQ(events[1], EngineEvent::relaunched);
}

TEST_F(Win32AdoptedEngine, Exit95RunsTheUpdateSwap) {
  tree.write(fs::path("engine") / UPDATE_SCRIPT, "// update");
  ASSERT_NO_FATAL_FAILURE(adopt_stand_in("95"));
  const test::CapturedLog log;
  run_monitor();
  end_stand_in();

  // The update script (the helper again) fails with 2: the swap rolls back and relaunches.
  ASSERT_TRUE(test::wait_until([&] { return log.count_prefix("[shell] engine spawned pid=") > 0; }))
      << testing::PrintToString(log.lines());
  const auto lines = log.lines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"[shell] engine exited code=95", "[update] exit95 → 开始换装",
                                      "[update] apply-update --apply 失败 code=2",
                                      "[update] 换装失败 → 回滚并重启旧版",
                                      "[update] apply-update --rollback 失败 code=2"}));
  EXPECT_TRUE(lines[5].starts_with("[shell] engine spawned pid=")) << lines[5];
}

TEST_F(Win32AdoptedEngine, AnyOtherCodeIsLoggedAndLeftDown) {
  ASSERT_NO_FATAL_FAILURE(adopt_stand_in("3"));
  const test::CapturedLog log;
  run_monitor();
  end_stand_in();

  ASSERT_TRUE(test::wait_until([&] {
    std::lock_guard lock(mutex);
    return !events.empty();
  }));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[shell] engine exited code=3"});
  EXPECT_FALSE(state.watching());
}

}  // namespace
}  // namespace orvane
