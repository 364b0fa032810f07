// Engines that hold the port without being healthy: one that accepts and
// never answers, one that answers 503, one that closes at once. The real Shell
// driven through its tray as a panel drives it: the tooltip, stop and start,
// each done within the limits its probes and pauses allow.
#include <gtest/gtest.h>

#include <memory>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "e2e/tray_panel.h"
#include "engine/probes.h"
#include "support/fixture_engine.h"
#include "support/tray_bus.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using test::stderr_text;
using test::wait_until;

// What the commands wait for besides the health checks: a port probe (at
// most 300 ms), the stop's and the clean-up's pauses.
constexpr milliseconds PORT_PROBE_LIMIT = 300ms;
constexpr milliseconds STOP_PAUSE = 600ms;
constexpr milliseconds CLEANUP_PAUSE = 1000ms;
// From a launch until the port wait sees the port: Node's start on a busy
// machine and one more round of the wait.
constexpr milliseconds LAUNCH_LIMIT = 4000ms;
// A process tree's kill, D-Bus round trips and a busy machine.
constexpr milliseconds SLACK = 1000ms;

struct Unhealthy {
  const char* reply;          // the fixture Engine's reply behaviour
  milliseconds health_check;  // how long a health check of it takes: its receive limit, or nothing
};

milliseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

class UnhealthyEngine : public test::ShellTest, public testing::WithParamInterface<Unhealthy> {
 protected:
  // Waits until a command chosen at `clicked` has set the tooltip; gives how long that took.
  // The monitor also shows a killed Engine's end when it sees it, before the
  // command's own update: the exit line it writes first tells that it did.
  milliseconds tooltip_set_since(std::chrono::steady_clock::time_point clicked) {
    int expected = ++tooltip_updates_seen;
    EXPECT_EQ(tooltip_updates->wait_for(expected, 30s), expected)
        << "the tooltip was never set;" << stderr_text(*shell);
    const auto exits = static_cast<int>(lines_starting(test::EXIT_LINE));
    if (exits > exits_seen) {
      tooltip_updates_seen += exits - exits_seen;
      exits_seen = exits;
      expected = tooltip_updates_seen;
      EXPECT_EQ(tooltip_updates->wait_for(expected, 30s), expected)
          << "the command never set the tooltip;" << stderr_text(*shell);
    }
    return since(clicked);
  }

  // Chooses `entry` and waits until its command has set the tooltip; gives how long that took.
  milliseconds run_command(const char* entry) {
    const auto clicked = std::chrono::steady_clock::now();
    EXPECT_EQ(test::choose_menu_entry(*shell, entry), "");
    return tooltip_set_since(clicked);
  }

  const std::string reply = GetParam().reply;
  // Two launches that hold the port unhealthy, then a healthy one. The first
  // listens late, so that the start-up watch finds the tray built.
  test::FixtureEngine& engine = fixture_engine(R"([{"reply":")" + reply + R"(","listen_after_ms":1500},{"reply":")" +
                                               reply + R"("},{"reply":"healthy"}])");
  std::unique_ptr<test::SignalCounter> tooltip_updates;
  int tooltip_updates_seen = 0;
  int exits_seen = 0;
};

TEST_P(UnhealthyEngine, ReadsAsRunningAndStopAndStartDealWithItInTime) {
  const milliseconds health_check = GetParam().health_check;
  ASSERT_NO_FATAL_FAILURE(start_shell(engine.dir()));
  tooltip_updates = test::count_tooltip_updates(*shell);
  ASSERT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING)) << test::tooltip_text(*shell) << stderr_text(*shell);
  ASSERT_FALSE(engine_healthy()) << "the Engine was meant to be unhealthy";
  tooltip_updates_seen = tooltip_updates->wait_for(0, 0ms);  // the start-up watch's, if it came since

  const milliseconds stop_took = run_command(test::MENU_STOP);
  EXPECT_EQ(test::tooltip_text(*shell), test::TOOLTIP_STOPPED);
  EXPECT_EQ(lines_equal(test::managed_kill_line(engine.launch_pid(0))), 1u) << stderr_text(*shell);
  EXPECT_FALSE(test::process_alive(engine.launch_pid(0)));
  EXPECT_GE(stop_took, STOP_PAUSE);
  EXPECT_LE(stop_took, STOP_PAUSE + SLACK);

  // With the port free the start launches at once; its Engine holds the port
  // unhealthy, which still reads as running.
  const milliseconds start_took = run_command(test::MENU_START);
  EXPECT_EQ(test::tooltip_text(*shell), test::TOOLTIP_RUNNING);
  EXPECT_EQ(lines_equal(test::STARTED_LINE), 1u) << stderr_text(*shell);
  EXPECT_TRUE(test::process_alive(engine.launch_pid(1)));
  EXPECT_GE(start_took, health_check);
  EXPECT_LE(start_took, LAUNCH_LIMIT + health_check + SLACK);

  // With the port held unhealthy the start cleans up first: its own health
  // check, a port probe, the owner's tree killed, a pause, then the launch.
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(choose_and_wait(test::MENU_START, test::cleanup_line(engine.launch_pid(1))));
  const milliseconds cleanup_came = since(clicked);
  EXPECT_GE(cleanup_came, health_check);
  EXPECT_LE(cleanup_came, health_check + PORT_PROBE_LIMIT + SLACK);
  const milliseconds cleaning_start_took = tooltip_set_since(clicked);
  EXPECT_GE(cleaning_start_took, health_check + CLEANUP_PAUSE);
  EXPECT_LE(cleaning_start_took, health_check + PORT_PROBE_LIMIT + CLEANUP_PAUSE + LAUNCH_LIMIT + SLACK);
  EXPECT_EQ(lines_equal(test::STARTED_LINE), 2u) << stderr_text(*shell);
  EXPECT_FALSE(test::process_alive(engine.launch_pid(1)));
  EXPECT_TRUE(engine.wait_for("ready", 3));
  EXPECT_TRUE(engine_healthy());
  EXPECT_EQ(test::tooltip_text(*shell), test::TOOLTIP_RUNNING);
}

INSTANTIATE_TEST_SUITE_P(Replies, UnhealthyEngine,
                         testing::Values(Unhealthy{"silent", 1500ms}, Unhealthy{"status503", 0ms},
                                         Unhealthy{"close", 0ms}),
                         [](const auto& info) { return std::string(info.param.reply); });

}  // namespace
}  // namespace orvane
