// The wait for an update-script run, with real child processes and the time
// limit in virtual time.
#include "update/script_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/fixture_engine.h"
#include "support/temp_dir.h"
#include "support/virtual_clock.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Throws instead of using ASSERT_TRUE, because GoogleTest's fatal assertions work only in
// functions that return void.
platform::ChildProcess start_test_child(const std::vector<std::string>& arguments) {
  auto child = platform::spawn_process({ORVANE_TEST_CHILD, arguments, {}});
  if (!child) throw std::runtime_error(child.error().describe());
  return std::move(*child);
}

TEST(UpdateScriptWait, GivesTheExitCodeOnceTheScriptEnds) {
  test::VirtualClock clock{1ms};
  auto script = start_test_child({"exit", "7"});

  const auto waited = wait_for_update_script(script, clock);

  ASSERT_TRUE(waited);
  EXPECT_EQ(*waited, 7);
  EXPECT_LT(clock.elapsed(), UPDATE_SCRIPT_LIMIT);
}

TEST(UpdateScriptWait, KillsTheWholeTreeOfAScriptThatNeverEndsOnceTheLimitHasPassed) {
  const test::TempDir dir;
  const auto pids_file = dir.path() / "pids";
  auto script = start_test_child({"tree", pids_file.string()});
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(pids_file); }));
  std::uint32_t child = 0;
  std::uint32_t grandchild = 0;
  std::istringstream(test::read_file(pids_file)) >> child >> grandchild;
  ASSERT_EQ(child, script.pid());

  test::VirtualClock clock;  // the ten minutes pass at once
  const auto waited = wait_for_update_script(script, clock);

  ASSERT_FALSE(waited);
  EXPECT_TRUE(waited.error().timed_out);
  EXPECT_EQ(clock.elapsed(), UPDATE_SCRIPT_LIMIT);
  const auto sleeps = clock.sleeps();
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), UPDATE_SCRIPT_POLL_PAUSE), std::ssize(sleeps));
  EXPECT_FALSE(test::process_alive(child));
  EXPECT_FALSE(test::process_alive(grandchild));
}

}  // namespace
}  // namespace orvane
