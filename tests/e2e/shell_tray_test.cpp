// The real Shell binary driven through its tray icon, as a panel drives it:
// a StatusNotifierWatcher stand-in with a host, the item's ToolTip, Activate
// and dbusmenu clicks, and the fixture Engine's own record of what it saw.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "e2e/tray_panel.h"
#include "engine/probes.h"
#include "platform/process.h"
#include "support/fixture_engine.h"
#include "support/http.h"
#include "support/sni_watcher.h"
#include "support/tray_bus.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::stderr_text;
using test::wait_until;

class ShellTray : public test::ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    ASSERT_TRUE(watcher.start(true));
  }

  std::string tooltip() const { return test::tooltip_text(*shell); }

  std::string choose(const std::string& label) const { return test::choose_menu_entry(*shell, label); }

  // How many times the Engines of the fixture served the page.
  std::size_t page_requests() const {
    const auto requests = engine.events("request");
    return std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/"; });
  }

  // Waits until the Shell has written `count` lines equal to `line`.
  bool wrote(const std::string& line, std::size_t count = 1) const {
    return wait_until([&] { return lines_equal(line) >= count; }, 20s);
  }

  // The first launch listens late, so that the start-up watch finds the tray
  // already built when the port opens.
  test::FixtureEngine& engine = fixture_engine(R"([{"reply":"healthy","listen_after_ms":1500},{"reply":"healthy"}])");
  test::SniWatcher watcher;
};

TEST_F(ShellTray, ItemRegistersAndItsTooltipSaysRunningOnceTheEngineListens) {
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, engine.dir()));
  EXPECT_EQ(tooltip(), test::TOOLTIP_AT_START) << "the Engine cannot be listening yet";
  EXPECT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING)) << tooltip() << stderr_text(*shell);
  EXPECT_TRUE(engine.wait_for("ready", 1));
  EXPECT_TRUE(wait_until([] { return engine_healthy(); }));
}

TEST_F(ShellTray, StopStartAndRestartFromTheMenuDriveTheEngineAndTheTooltip) {
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, engine.dir()));
  ASSERT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING));
  const std::uint32_t first = engine.launch_pid(0);

  ASSERT_EQ(choose(test::MENU_STOP), "");
  EXPECT_TRUE(wrote(test::managed_kill_line(first))) << stderr_text(*shell);
  EXPECT_TRUE(wait_until([&] { return !test::process_alive(first) && !port_in_use(); })) << "the Engine still runs";
  EXPECT_TRUE(tooltip_becomes(test::TOOLTIP_STOPPED)) << tooltip();

  const std::size_t pages_before_start = page_requests();
  ASSERT_EQ(choose(test::MENU_START), "");
  EXPECT_TRUE(wrote(test::STARTED_LINE)) << stderr_text(*shell);
  ASSERT_TRUE(engine.wait_for("ready", 2));
  EXPECT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING)) << tooltip();
  EXPECT_TRUE(wait_until([&] { return page_requests() > pages_before_start; }, 20s)) << "the page was not reloaded";

  const std::uint32_t second = engine.launch_pid(1);
  const std::size_t pages_before_restart = page_requests();
  ASSERT_EQ(choose(test::MENU_RESTART), "");
  ASSERT_TRUE(engine.wait_for("ready", 3, 20s)) << stderr_text(*shell);
  EXPECT_TRUE(wrote(test::STARTED_LINE, 2)) << stderr_text(*shell);
  const std::uint32_t third = engine.launch_pid(2);
  EXPECT_NE(third, second);
  EXPECT_FALSE(test::process_alive(second));
  EXPECT_TRUE(wait_until([&] { return page_requests() > pages_before_restart; }, 20s)) << "the page was not reloaded";
  // The tooltip is set before the page reloads.
  EXPECT_EQ(tooltip(), test::TOOLTIP_RUNNING);
  EXPECT_TRUE(engine_healthy());
}

TEST_F(ShellTray, StartCleansUpAPortHolderThatDoesNotAnswer) {
  // The holder is an Engine of the Shell's Engine directory: only such a one is cleaned up.
  const test::FixtureEngine& silent = fixture_engine(R"([{"reply":"silent"},{"reply":"healthy"}])");
  auto holder = platform::spawn_process({.program = platform::node_runtime_file_name(),
                                         .arguments = {"orvane-engine.mjs"},
                                         .working_directory = silent.dir()});
  ASSERT_TRUE(holder) << holder.error().describe();
  const std::uint32_t holder_pid = holder->pid();
  ASSERT_TRUE(silent.wait_for("ready", 1));
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, silent.dir()));
  ASSERT_TRUE(wrote(test::REUSE_LINE)) << stderr_text(*shell);

  ASSERT_EQ(choose(test::MENU_START), "");
  EXPECT_TRUE(wrote(test::cleanup_line(holder_pid))) << stderr_text(*shell);
  EXPECT_TRUE(wait_until([&] { return !test::process_alive(holder_pid); })) << "the port holder still runs";
  EXPECT_TRUE(wrote(test::STARTED_LINE)) << stderr_text(*shell);
  ASSERT_TRUE(silent.wait_for("ready", 2));
  EXPECT_TRUE(wait_until([] { return engine_healthy(); }));
  EXPECT_EQ(port_owner_pid(), silent.launch_pid(1));
}

TEST_F(ShellTray, ActivateShowsTheWindowAfterACloseRequestHidIt) {
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, engine.dir()));
  const test::XServer x;
  const auto window = test::shown_window(x, *shell);
  ASSERT_TRUE(window) << "no window on screen";

  // Until the Shell has heard that a panel shows its icon, a close request only
  // minimises, which changes nothing on screen without a window manager: close
  // requests go out until one hides the window.
  ASSERT_TRUE(test::close_until_hidden(x, *window)) << "the window is still on screen";
  ASSERT_TRUE(shell_running()) << "the Shell ended";

  EXPECT_EQ(test::activate_icon(*shell), "");
  EXPECT_TRUE(wait_until([&] { return x.viewable(*window); })) << "Activate did not show the window";
}

TEST_F(ShellTray, QuitEndsTheShellAndLeavesTheEngineAnswering) {
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, engine.dir()));
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }));
  const std::string name = test::tray_item_name(*shell);

  ASSERT_EQ(choose(test::MENU_QUIT), "");
  const auto status = shell->wait_for_exit();
  ASSERT_TRUE(status) << "the Shell still runs";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  EXPECT_EQ(lines_equal(test::QUIT_LINE), 1u) << stderr_text(*shell);
  EXPECT_TRUE(test::wait_for_name(name, false)) << "the tray icon is still on the bus";
  EXPECT_TRUE(test::process_alive(engine.launch_pid(0)));
  const std::string health = test::http_exchange(ENGINE_PORT, test::http_request("GET", "/health"));
  EXPECT_TRUE(health.starts_with("HTTP/1.1 200")) << health;
}

}  // namespace
}  // namespace orvane
