// The real Shell binary, as a person would run it, on a virtual screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "engine/probes.h"
#include "support/engine_dir_state.h"
#include "support/fixture_engine.h"
#include "support/http.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "support/tray_bus.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::count_prefix;
using test::ShellProcess;
using test::stderr_text;
using test::wait_until;
using test::with_desktop;

// Four characters of three UTF-8 bytes each. Every hex escape ends at the next backslash; a digit
// or a letter from a to f placed straight after one would be read as part of it.
constexpr const char* WINDOW_TITLE = "Orvane \xe6\x98\x9f\xe7\xa6\xbe\xe5\xbc\x95\xe6\x93\x8e";  // "Orvane 星禾引擎"

using ShellBinary = test::ShellTest;

TEST_F(ShellBinary, RunsTheReferenceEngineRestartsItOn99AndLeavesItRunning) {
  const auto first = shell_for(test::REFERENCE_ENGINE);
  const auto spawned = first->wait_for_line(test::SPAWN_LINE);
  ASSERT_TRUE(spawned) << "no spawn line";
  EXPECT_NE(spawned->find("/resources/engine"), std::string::npos) << *spawned;
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }));

  const std::string page = test::http_exchange(ENGINE_PORT, test::http_request("GET", "/"));
  EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
  EXPECT_NE(page.find("Orvane"), std::string::npos);

  const std::string restart = test::http_exchange(ENGINE_PORT, test::http_request("POST", "/api/restart"));
  EXPECT_TRUE(restart.starts_with("HTTP/1.1 2")) << restart;
  ASSERT_TRUE(first->wait_for_line(test::RESTART_LINE));
  EXPECT_TRUE(first->wait_for_line(test::exit_line(99)));
  ASSERT_TRUE(wait_until([&] { return count_prefix(first->stderr_lines(), test::SPAWN_LINE) == 2; }));
  EXPECT_TRUE(wait_until([] { return engine_healthy(); }, 3s));

  const auto second = shell_for(test::REFERENCE_ENGINE);
  EXPECT_TRUE(second->wait_for_line(test::REUSE_LINE));
  EXPECT_EQ(count_prefix(second->stderr_lines(), "[shell] engine spawned"), 0u);

  first->terminate();
  second->terminate();
  EXPECT_TRUE(engine_healthy());
}

TEST_F(ShellBinary, ShowsTheEnginePageInItsWindow) {
  const test::FixtureEngine& engine = fixture_engine(R"([{"reply":"healthy"}])");
  launch_shell(engine.dir());
  const test::XServer x;
  const auto window = test::shown_window(x, *shell);
  ASSERT_TRUE(window) << "no window on screen";
  EXPECT_EQ(x.title(*window), WINDOW_TITLE);
  // The first load may come before the Engine listens; the start-up reload then brings the page.
  const auto page_requested = [&] {
    const auto requests = engine.events("request");
    return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/"; });
  };
  wait_until([&] { return page_requested() || !shell_running(); }, 20s);
  EXPECT_TRUE(page_requested()) << "the Engine never saw the window ask for its page;" << stderr_text(*shell);
}

TEST_F(ShellBinary, WithoutAnEngineDirectoryNothingRunsAndOneLineSaysWhereItLooked) {
  // A copy of the binary far from the repository, started from a directory
  // with no Engine around it, finds none.
  const auto binary = working_dir.write("bin/orvane");
  std::filesystem::copy_file(ORVANE_SHELL_BINARY, binary, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(binary, std::filesystem::perms::owner_all);
  shell = std::make_unique<ShellProcess>(working_dir.path(), with_desktop(), binary);

  // Start-up builds the tray last: once its icon is on the bus, start-up is over.
  ASSERT_TRUE(test::wait_for_name(test::tray_item_name(*shell), true, 20s)) << "no tray icon;" << stderr_text(*shell);
  const auto lines = shell->stderr_lines();
  ASSERT_EQ(lines.size(), 1u) << stderr_text(*shell);
  const std::string bin = binary.parent_path().string();
  EXPECT_TRUE(lines[0].starts_with("[shell] engine not found (no orvane-engine.mjs), looked in: " + bin +
                                   "/engine, " + bin + "/resources/engine, "))
      << lines[0];
  EXPECT_NE(lines[0].find(working_dir.path().string() + "/engine, "), std::string::npos) << lines[0];
  EXPECT_FALSE(port_in_use());
}

TEST_F(ShellBinary, WithoutADisplayItSaysSoAndLaunchesNothing) {
  const test::FixtureEngine& engine = fixture_engine(R"([{"reply":"healthy"}])");
  shell = std::make_unique<ShellProcess>(
      working_dir.path(),
      std::vector<std::string>{"ORVANE_ENGINE_DIR=" + engine.dir().string(), "DISPLAY=", "WAYLAND_DISPLAY="});
  ASSERT_TRUE(wait_until([&] { return !shell_running(); }));
  const int status = shell->terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "wait status " << status;
  EXPECT_EQ(shell->stderr_lines(),
            std::vector<std::string>{"failed to run the application: GTK cannot start: there is no display "
                                     "(DISPLAY is not set)"});
  EXPECT_TRUE(engine.events().empty()) << "an Engine was started";
}

// The configuration is read once: a value that cannot be used is told once,
// however many parts of the Shell use the configuration.
TEST_F(ShellBinary, AnUnusableReleaseDelayIsToldOnce) {
  ASSERT_NO_FATAL_FAILURE(start_shell(test::REFERENCE_ENGINE, {"ORVANE_RELEASE_HIDDEN_AFTER=abc"}));
  // Listening, so that the Engine the Shell started is found and removed at the end.
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }, 20s)) << stderr_text(*shell);
  EXPECT_EQ(lines_starting("[shell] ORVANE_RELEASE_HIDDEN_AFTER=\"abc\" is not a number"), 1u) << stderr_text(*shell);
}

// The entries of /proc/PID/environ: the environment a process was started with.
std::vector<std::string> started_environment(std::uint32_t pid) {
  const std::string block = test::read_file("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> entries;
  for (std::size_t start = 0, end; start < block.size(); start = end + 1) {
    end = block.find('\0', start);
    if (end == std::string::npos) end = block.size();
    entries.push_back(block.substr(start, end - start));
  }
  std::ranges::sort(entries);
  return entries;
}

// Whatever the Shell sets for itself (for its web view), the Engine is started
// in the environment the Shell was started with.
TEST_F(ShellBinary, TheEngineGetsTheEnvironmentTheShellWasStartedWith) {
  launch_shell(test::REFERENCE_ENGINE);
  const auto spawned = shell->wait_for_line(test::SPAWN_LINE);
  ASSERT_TRUE(spawned) << stderr_text(*shell);
  const auto pid = test::spawned_pid(*spawned);
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }, 20s)) << stderr_text(*shell);
  auto expected = shell->environment();
  std::ranges::sort(expected);
  EXPECT_EQ(started_environment(pid), expected);
}

// Where no GPU render node is, GL is Mesa's software renderer, with a
// rendering thread per core: neither GTK nor the web view uses it in the Shell.
TEST_F(ShellBinary, WithoutARenderNodeTheShellRunsNoSoftwareGl) {
  if (std::filesystem::exists("/dev/dri")) {
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri"))
      if (entry.path().filename().string().starts_with("renderD")) GTEST_SKIP() << "this machine has a GPU";
  }
  // As a desktop starts it: WebKit's compositing is left to the Shell's own choice.
  shell = std::make_unique<ShellProcess>(
      working_dir.path(),
      std::vector<std::string>{"ORVANE_ENGINE_DIR=" + test::REFERENCE_ENGINE.string(), "NO_AT_BRIDGE=1"});
  ASSERT_TRUE(test::wait_for_name(test::tray_item_name(*shell), true, 20s)) << stderr_text(*shell);
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }, 20s)) << stderr_text(*shell);
  std::vector<std::string> renderers;
  const std::filesystem::path tasks = "/proc/" + std::to_string(shell->pid()) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    const std::string name = test::read_file(task.path() / "comm");
    if (name.starts_with("llvmpipe")) renderers.push_back(name);
  }
  EXPECT_TRUE(renderers.empty()) << renderers.size() << " software rendering threads";
}

}  // namespace
}  // namespace orvane
