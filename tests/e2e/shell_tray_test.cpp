// The real Shell binary driven through its tray icon, as a panel drives it:
// a StatusNotifierWatcher stand-in with a host, the item's ToolTip, Activate
// and dbusmenu clicks, and the fixture Engine's own record of what it saw.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>

#include "shell/tray_icon.h"
#include "e2e/shell_desktop.h"
#include "e2e/tray_panel.h"
#include "engine/engine_process.h"
#include "engine/probes.h"
#include "platform/process.h"
#include "support/fixture_engine.h"
#include "support/http.h"
#include "support/shell_process.h"
#include "support/sni_watcher.h"
#include "support/temp_dir.h"
#include "support/tray_bus.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::stderr_text;
using test::wait_until;

constexpr const char* STARTED_LINE = "[svc] start: 已拉起引擎";

class ShellTray : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(port_in_use()) << "port 9876 is taken by someone else";
    ASSERT_TRUE(watcher.start(true));
  }

  void TearDown() override {
    shell.reset();
    engine.end_running_launches();
    if (const auto owner = port_owner_pid()) kill_process_tree(*owner);
  }

  // Starts the Shell with the fixture Engine (or the one in `engine_dir`) and
  // waits until its icon is registered with the watcher.
  bool start_shell(const std::filesystem::path& engine_dir = {}) {
    const auto dir = engine_dir.empty() ? engine.dir() : engine_dir;
    shell = std::make_unique<test::ShellProcess>(working_dir.path(),
                                                 test::with_desktop({"ORVANE_ENGINE_DIR=" + dir.string()}));
    return watcher.wait_for_registrations(1, 20s) == std::vector<std::string>{item()};
  }

  std::string item() const { return test::tray_item_name(*shell); }

  std::string tooltip() const { return test::tooltip_text(*shell); }

  bool tooltip_becomes(const std::string& text) {
    return wait_until([&] { return tooltip() == text; }, 20s);
  }

  std::string choose(const std::string& label) const { return test::choose_menu_entry(*shell, label); }

  // How many times the Engines of the fixture served the page.
  std::size_t page_requests() const {
    const auto requests = engine.events("request");
    return std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/"; });
  }

  // The pid of the fixture Engine's launch number `launch` (from 0).
  // Waits until the Shell has written `count` lines equal to `line`.
  bool wrote(const std::string& line, std::size_t count = 1) const {
    return wait_until([&] { return std::ranges::count(shell->stderr_lines(), line) >= static_cast<long>(count); }, 20s);
  }

  test::TempDir working_dir;
  // The first launch listens late, so that the start-up watch finds the tray
  // already built when the port opens.
  test::FixtureEngine engine{R"([{"reply":"healthy","listen_after_ms":1500},{"reply":"healthy"}])"};
  test::SniWatcher watcher;
  std::unique_ptr<test::ShellProcess> shell;
};

TEST_F(ShellTray, ItemRegistersAndItsTooltipSaysRunningOnceTheEngineListens) {
  ASSERT_TRUE(start_shell()) << stderr_text(*shell);
  EXPECT_EQ(tooltip(), test::TOOLTIP_AT_START) << "the Engine cannot be listening yet";
  EXPECT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING)) << tooltip() << stderr_text(*shell);
  EXPECT_TRUE(engine.wait_for("ready", 1));
  EXPECT_TRUE(wait_until([] { return engine_healthy(); }));
}

TEST_F(ShellTray, StopStartAndRestartFromTheMenuDriveTheEngineAndTheTooltip) {
  ASSERT_TRUE(start_shell()) << stderr_text(*shell);
  ASSERT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING));
  const std::uint32_t first = engine.launch_pid(0);

  ASSERT_EQ(choose(test::MENU_STOP), "");
  EXPECT_TRUE(wrote("[svc] stop: kill 托管引擎进程树 pid=" + std::to_string(first))) << stderr_text(*shell);
  EXPECT_TRUE(wait_until([&] { return !test::process_alive(first) && !port_in_use(); })) << "the Engine still runs";
  EXPECT_TRUE(tooltip_becomes(test::TOOLTIP_STOPPED)) << tooltip();

  const std::size_t pages_before_start = page_requests();
  ASSERT_EQ(choose(test::MENU_START), "");
  EXPECT_TRUE(wrote(STARTED_LINE)) << stderr_text(*shell);
  ASSERT_TRUE(engine.wait_for("ready", 2));
  EXPECT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING)) << tooltip();
  EXPECT_TRUE(wait_until([&] { return page_requests() > pages_before_start; }, 20s)) << "the page was not reloaded";

  const std::uint32_t second = engine.launch_pid(1);
  const std::size_t pages_before_restart = page_requests();
  ASSERT_EQ(choose(test::MENU_RESTART), "");
  ASSERT_TRUE(engine.wait_for("ready", 3, 20s)) << stderr_text(*shell);
  EXPECT_TRUE(wrote(STARTED_LINE, 2)) << stderr_text(*shell);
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
  const test::FixtureEngine silent(R"([{"reply":"silent"},{"reply":"healthy"}])");
  auto holder = platform::spawn_process({.program = platform::node_runtime_file_name(),
                                         .arguments = {"orvane-engine.mjs"},
                                         .working_directory = silent.dir()});
  ASSERT_TRUE(holder) << holder.error().describe();
  const std::uint32_t holder_pid = holder->pid();
  ASSERT_TRUE(silent.wait_for("ready", 1));
  ASSERT_TRUE(start_shell(silent.dir())) << stderr_text(*shell);
  ASSERT_TRUE(wrote("[shell] port 9876 already in use, reuse running engine (no spawn)")) << stderr_text(*shell);

  ASSERT_EQ(choose(test::MENU_START), "");
  EXPECT_TRUE(wrote("[svc] start: 端口 9876 被 pid=" + std::to_string(holder_pid) + " 占用但不健康，先清理"))
      << stderr_text(*shell);
  EXPECT_TRUE(wait_until([&] { return !test::process_alive(holder_pid); })) << "the port holder still runs";
  EXPECT_TRUE(wrote(STARTED_LINE)) << stderr_text(*shell);
  ASSERT_TRUE(silent.wait_for("ready", 2));
  EXPECT_TRUE(wait_until([] { return engine_healthy(); }));
  EXPECT_EQ(port_owner_pid(), silent.launch_pid(1));
  shell.reset();
  silent.end_running_launches();
}

TEST_F(ShellTray, ActivateShowsTheWindowAfterACloseRequestHidIt) {
  ASSERT_TRUE(start_shell()) << stderr_text(*shell);
  const test::XServer x;
  const auto window = test::shown_window(x, *shell);
  ASSERT_TRUE(window) << "no window on screen";

  // Until the Shell has heard that a panel shows its icon, a close request only
  // minimises, which changes nothing on screen without a window manager: close
  // requests go out until one hides the window.
  const bool hidden = wait_until(
      [&] { return test::request_close(*window) && wait_until([&] { return !x.viewable(*window); }, 300ms); }, 20s);
  ASSERT_TRUE(hidden) << "the window is still on screen";
  ASSERT_TRUE(test::process_alive(static_cast<std::uint32_t>(shell->pid()))) << "the Shell ended";

  EXPECT_EQ(test::activate_icon(*shell), "");
  EXPECT_TRUE(wait_until([&] { return x.viewable(*window); })) << "Activate did not show the window";
}

TEST_F(ShellTray, QuitEndsTheShellAndLeavesTheEngineAnswering) {
  ASSERT_TRUE(start_shell()) << stderr_text(*shell);
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }));
  const std::string name = item();

  ASSERT_EQ(choose("退出（服务后台保留）"), "");
  const auto status = shell->wait_for_exit();
  ASSERT_TRUE(status) << "the Shell still runs";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  EXPECT_EQ(std::ranges::count(shell->stderr_lines(), "[shell] quit -> 关闭界面，引擎后台常驻(不 kill)"), 1)
      << stderr_text(*shell);
  EXPECT_TRUE(test::wait_for_name(name, false)) << "the tray icon is still on the bus";
  EXPECT_TRUE(test::process_alive(engine.launch_pid(0)));
  const std::string health = test::http_exchange(ENGINE_PORT, test::http_request("GET", "/health"));
  EXPECT_TRUE(health.starts_with("HTTP/1.1 200")) << health;
}

}  // namespace
}  // namespace orvane
