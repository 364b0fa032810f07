// The real Shell binary quit from its window: a close request where no panel
// shows the tray icon, and Ctrl+Q with one. Either way the Shell ends as the
// tray's quit ends it, and the Engine goes on answering.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "e2e/tray_panel.h"
#include "engine/probes.h"
#include "support/fixture_engine.h"
#include "support/http.h"
#include "support/sni_watcher.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::stderr_text;
using test::wait_until;

enum class Way { close_without_tray, ctrl_q_with_tray };

class ShellWindowQuit : public test::ShellTest, public testing::WithParamInterface<Way> {
 protected:
  // Until the Shell has heard from the session whether a panel shows its icon,
  // a close request only hides the window: requests go out until one ends the Shell.
  std::optional<int> close_until_gone(unsigned long window) {
    std::optional<int> status;
    wait_until([&] { return (test::request_close(window), status = shell->wait_for_exit(300ms)).has_value(); }, 20s);
    return status;
  }

  std::optional<int> press_ctrl_q(unsigned long window) {
    // Activating the icon brings the window to the front with the keyboard focus.
    EXPECT_EQ(test::activate_icon(*shell), "");
    EXPECT_TRUE(wait_until([&] { return x.has_focus(window); })) << "the window did not get the focus";
    x.press_keys({"Control_L", "q"});
    return shell->wait_for_exit();
  }

  test::FixtureEngine& engine = fixture_engine(R"([{"reply":"healthy"}])");
  test::SniWatcher watcher;
  test::XServer x;
};

TEST_P(ShellWindowQuit, EndsTheShellWithStatusZeroAndLeavesTheEngineAnswering) {
  const bool with_tray = GetParam() == Way::ctrl_q_with_tray;
  if (with_tray) {
    ASSERT_TRUE(watcher.start(true));
  }
  launch_shell(engine.dir());
  if (with_tray) {
    ASSERT_EQ(watcher.wait_for_registrations(1, 20s).size(), 1u) << stderr_text(*shell);
  }
  const auto window = test::shown_window(x, *shell);
  ASSERT_TRUE(window) << "no window on screen" << stderr_text(*shell);
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }, 20s)) << stderr_text(*shell);

  const auto status = with_tray ? press_ctrl_q(*window) : close_until_gone(*window);
  ASSERT_TRUE(status) << "the Shell still runs" << stderr_text(*shell);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  EXPECT_EQ(lines_equal(test::QUIT_LINE), 1u) << stderr_text(*shell);
  EXPECT_TRUE(test::process_alive(engine.launch_pid(0)));
  const std::string health = test::http_exchange(ENGINE_PORT, test::http_request("GET", "/health"));
  EXPECT_TRUE(health.starts_with("HTTP/1.1 200")) << health;
}

INSTANTIATE_TEST_SUITE_P(Ways, ShellWindowQuit, testing::Values(Way::close_without_tray, Way::ctrl_q_with_tray),
                         [](const testing::TestParamInfo<Way>& info) {
                           return info.param == Way::close_without_tray ? "CloseWithoutTray" : "CtrlQWithTray";
                         });

}  // namespace
}  // namespace orvane
