// The real Shell's tray tooltip as a panel reads it over D-Bus, following
// Engines that end or appear without any menu choice: the Shell's own Engine
// killed, and Engines started and stopped by someone else.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "e2e/tray_panel.h"
#include "engine/engine_process.h"
#include "platform/process.h"
#include "support/fixture_engine.h"
#include "support/sni_watcher.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::stderr_text;
using test::wait_until;

constexpr const char* REUSED_ENDED_LINE = "[shell] reused engine ended, code unknown";
// From a change the Shell can see to the tooltip a panel reads.
constexpr auto SHOWN_WITHIN = 1500ms;
// While the Shell watches no process, it connects to the port this often (every third 700 ms poll).
constexpr auto IDLE_CHECK = 2100ms;

class ShellStatus : public test::ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    ASSERT_TRUE(watcher.start(true));
  }

  void use_engine(const std::string& launches) { engine = &fixture_engine(launches); }

  // Starts the Engine as someone else would, and waits until it listens.
  std::uint32_t start_outsider(std::size_t launches) {
    auto outsider = platform::spawn_process({.program = platform::node_runtime_file_name(),
                                             .arguments = {ENGINE_SCRIPT},
                                             .working_directory = engine->dir()});
    EXPECT_TRUE(outsider) << outsider.error().describe();
    EXPECT_TRUE(engine->wait_for("ready", launches));
    return outsider ? outsider->pid() : 0;  // released here: it runs on
  }

  test::FixtureEngine* engine = nullptr;
  test::SniWatcher watcher;
};

TEST_F(ShellStatus, ItsOwnEngineKilledIsShownStopped) {
  // Listening late, so that the start-up watch finds the tray built.
  use_engine(R"([{"reply":"healthy","listen_after_ms":1500}])");
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, engine->dir()));
  ASSERT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING, 20s)) << stderr_text(*shell);

  ::kill(static_cast<pid_t>(engine->launch_pid(0)), SIGKILL);

  EXPECT_TRUE(tooltip_becomes(test::TOOLTIP_STOPPED, SHOWN_WITHIN)) << stderr_text(*shell);
  EXPECT_TRUE(shell->wait_for_line(test::exit_line(137)));
}

TEST_F(ShellStatus, AReusedEngineThatEndsIsReportedAndNothingIsStarted) {
  use_engine(R"([{"reply":"healthy"}])");
  const auto reused = start_outsider(1);
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, engine->dir()));
  // The tray is built after the reuse decision: the Shell has decided.
  ASSERT_TRUE(shell->wait_for_line(test::REUSE_LINE));
  ASSERT_TRUE(shell_watches(reused)) << "not adopted at start-up";

  ::kill(static_cast<pid_t>(reused), SIGTERM);

  EXPECT_TRUE(tooltip_becomes(test::TOOLTIP_STOPPED, SHOWN_WITHIN)) << stderr_text(*shell);
  EXPECT_TRUE(shell->wait_for_line(REUSED_ENDED_LINE, 1s)) << stderr_text(*shell);
  EXPECT_EQ(lines_starting("[shell] engine spawned"), 0u) << stderr_text(*shell);
  EXPECT_EQ(engine->events("start").size(), 1u);
}

TEST_F(ShellStatus, EnginesStartedAndStoppedElsewhereAreShown) {
  // The Shell's own Engine listens at once, which ends the start-up watch, and
  // ends by itself once the tray is up; the later ones are someone else's,
  // and only the Shell's connect, about every 2 s, can see them.
  use_engine(R"([{"reply":"healthy","exit_code":1,"exit_after_ms":2500},{"reply":"healthy"},{"reply":"healthy"}])");
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, engine->dir()));
  ASSERT_TRUE(shell->wait_for_line(test::exit_line(1), 20s)) << stderr_text(*shell);
  // At once, or at the first connect should the exit have come before the tray.
  ASSERT_TRUE(tooltip_becomes(test::TOOLTIP_STOPPED, IDLE_CHECK + SHOWN_WITHIN)) << stderr_text(*shell);

  for (std::size_t launch = 2; launch <= 3; ++launch) {
    SCOPED_TRACE(testing::Message() << "Engine " << launch);
    const auto outsider = start_outsider(launch);
    // Shown after the adoption was decided.
    ASSERT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING, IDLE_CHECK + SHOWN_WITHIN)) << stderr_text(*shell);
    ASSERT_TRUE(shell_watches(outsider)) << "not adopted";
    ::kill(static_cast<pid_t>(outsider), SIGKILL);
    EXPECT_TRUE(tooltip_becomes(test::TOOLTIP_STOPPED, SHOWN_WITHIN)) << stderr_text(*shell);
  }
  EXPECT_EQ(lines_starting(REUSED_ENDED_LINE), 2u) << stderr_text(*shell);
  EXPECT_EQ(lines_starting("[shell] engine spawned"), 1u) << stderr_text(*shell);
}

}  // namespace
}  // namespace orvane
