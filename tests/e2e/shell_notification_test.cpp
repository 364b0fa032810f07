// The real Shell's notifications, as a notification service on the session
// bus receives them: one for the first close that hides the window, one for
// an Engine that went down on its own, and none for the ends that were asked for.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "e2e/tray_panel.h"
#include "support/fixture_engine.h"
#include "support/notification_daemon.h"
#include "support/sni_watcher.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::stderr_text;
using test::wait_until;

constexpr const char* HIDDEN_TITLE = "Orvane 仍在托盘中运行";
constexpr const char* HIDDEN_BODY = "点击托盘图标可重新打开窗口；要退出，请在托盘菜单中选择“退出”。";
constexpr const char* DOWN_TITLE = "Orvane 服务意外停止";
constexpr const char* DOWN_BODY = "引擎已退出（退出码 137）。可在托盘菜单中选择“启动服务”重新启动。";

class ShellNotifications : public test::ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    ASSERT_TRUE(watcher.start(true));
    ASSERT_TRUE(daemon.start());
  }

  // The second launch asks for a restart at once; the third is the one killed.
  test::FixtureEngine& engine = fixture_engine(
      R"([{"reply":"healthy"},{"reply":"healthy","exit_code":99,"exit_after_ms":300},{"reply":"healthy"}])");
  test::SniWatcher watcher;
  test::NotificationDaemon daemon;
  test::XServer x;
};

TEST_F(ShellNotifications, OneForTheFirstHiddenWindowAndOneForTheEngineKilledByOthers) {
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, engine.dir()));
  const auto window = test::shown_window(x, *shell);
  ASSERT_TRUE(window) << "no window on screen" << stderr_text(*shell);
  ASSERT_TRUE(engine.wait_for("ready", 1));

  ASSERT_TRUE(test::close_until_hidden(x, *window)) << "the window is still on screen";
  ASSERT_EQ(daemon.wait_for(1).size(), 1u) << stderr_text(*shell);
  ASSERT_EQ(test::activate_icon(*shell), "");
  ASSERT_TRUE(wait_until([&] { return x.viewable(*window); })) << "Activate did not show the window";
  ASSERT_TRUE(test::close_until_hidden(x, *window)) << "the window is still on screen";

  // The tray's stop, then a start whose Engine exits 99 and is relaunched.
  ASSERT_EQ(test::choose_menu_entry(*shell, test::MENU_STOP), "");
  ASSERT_TRUE(shell->wait_for_line(test::STOP_KILL_LINE, 20s)) << stderr_text(*shell);
  ASSERT_TRUE(tooltip_becomes(test::TOOLTIP_STOPPED));
  ASSERT_EQ(test::choose_menu_entry(*shell, test::MENU_START), "");
  ASSERT_TRUE(engine.wait_for("ready", 3, 20s)) << stderr_text(*shell);
  ASSERT_TRUE(shell->wait_for_line(test::RESTART_LINE, 20s)) << stderr_text(*shell);

  ::kill(static_cast<pid_t>(engine.launch_pid(2)), SIGKILL);
  ASSERT_TRUE(shell->wait_for_line(test::exit_line(137), 20s)) << stderr_text(*shell);

  // Notices leave the Shell in order on one connection: one said for the stop
  // or the restart request would be among these.
  const auto received = daemon.wait_for(2);
  ASSERT_EQ(received.size(), 2u) << testing::PrintToString(received) << stderr_text(*shell);
  EXPECT_EQ(received[0].summary, HIDDEN_TITLE);
  EXPECT_EQ(received[0].body, HIDDEN_BODY);
  EXPECT_EQ(received[1].summary, DOWN_TITLE);
  EXPECT_EQ(received[1].body, DOWN_BODY);
  for (const auto& notice : received) {
    EXPECT_EQ(notice.app_name, "Orvane");
    EXPECT_EQ(notice.desktop_entry, "com.orvane.shell");
  }
  EXPECT_TRUE(shell_running()) << "the Shell ended";
}

}  // namespace
}  // namespace orvane
