// The real Shell binary, as a person would run it, on a virtual screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "engine/engine_process.h"
#include "engine/probes.h"
#include "platform/process.h"
#include "support/fixture_engine.h"
#include "support/http.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::ShellProcess;
using test::wait_until;

constexpr const char* WINDOW_TITLE = "Orvane \xe6\x98\x9f\xe7\xa6\xbe\xe5\xbc\x95\xe6\x93\x8e";  // "Orvane 星禾引擎"

// No accessibility bus on the virtual screen, and WebKit's quicker first paint there.
const std::vector<std::string> QUIET_DESKTOP{"NO_AT_BRIDGE=1", "WEBKIT_DISABLE_COMPOSITING_MODE=1"};

std::vector<std::string> with_desktop(std::vector<std::string> variables) {
  variables.insert(variables.end(), QUIET_DESKTOP.begin(), QUIET_DESKTOP.end());
  return variables;
}

std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const auto& line) { return line.starts_with(prefix); });
}

// Everything the Shell wrote on standard error, for failure messages.
std::string stderr_text(const ShellProcess& shell) {
  std::string text;
  for (const auto& line : shell.stderr_lines()) text += "\n  " + line;
  return text.empty() ? " (nothing on standard error)" : text;
}

// The Shell's window once it is on screen.
std::optional<unsigned long> shown_window(const test::XServer& x, const ShellProcess& shell) {
  std::optional<unsigned long> window;
  wait_until([&] { return (window = x.find_window(shell.pid())) && x.viewable(*window); }, 20s);
  return window && x.viewable(*window) ? window : std::nullopt;
}

// Start-up is over once the event loop answers: setup_shell runs on it, before
// anything else. A close request only hides the Shell's window.
bool event_loop_answers(const test::XServer& x, unsigned long window) {
  const auto sent = platform::run_and_capture(ORVANE_SEND_CLOSE_REQUEST, {std::to_string(window)});
  return sent.ok() && wait_until([&] { return !x.viewable(window); });
}

class ShellBinary : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(port_in_use()) << "port 9876 is taken by someone else"; }
  void TearDown() override {
    // The Engine outlives the Shell by design; the test removes it.
    if (const auto owner = port_owner_pid()) kill_process_tree(*owner);
  }
  test::TempDir working_dir;
  // Wherever the build lives, the Shell runs the repository's reference Engine.
  const std::vector<std::string> environment =
      with_desktop({"ORVANE_ENGINE_DIR=" ORVANE_SOURCE_DIR "/resources/engine"});
};

TEST_F(ShellBinary, RunsTheReferenceEngineRestartsItOn99AndLeavesItRunning) {
  ShellProcess first(working_dir.path(), environment);
  const auto spawned = first.wait_for_line("[shell] engine spawned pid=");
  ASSERT_TRUE(spawned) << "no spawn line";
  EXPECT_NE(spawned->find("/resources/engine"), std::string::npos) << *spawned;
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }));

  const std::string page = test::http_exchange(ENGINE_PORT, test::http_request("GET", "/"));
  EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
  EXPECT_NE(page.find("Orvane"), std::string::npos);

  const std::string restart = test::http_exchange(ENGINE_PORT, test::http_request("POST", "/api/restart"));
  EXPECT_TRUE(restart.starts_with("HTTP/1.1 2")) << restart;
  ASSERT_TRUE(first.wait_for_line("[shell] exit 99 -> restart engine"));
  EXPECT_TRUE(first.wait_for_line("[shell] engine exited code=99"));
  ASSERT_TRUE(wait_until([&] { return count_prefix(first.stderr_lines(), "[shell] engine spawned pid=") == 2; }));
  EXPECT_TRUE(wait_until([] { return engine_healthy(); }, 3s));

  ShellProcess second(working_dir.path(), environment);
  EXPECT_TRUE(second.wait_for_line("[shell] port 9876 already in use, reuse running engine (no spawn)"));
  EXPECT_EQ(count_prefix(second.stderr_lines(), "[shell] engine spawned"), 0u);

  first.terminate();
  second.terminate();
  EXPECT_TRUE(engine_healthy());
}

TEST_F(ShellBinary, ShowsTheEnginePageInItsWindow) {
  const test::FixtureEngine engine(R"([{"reply":"healthy"}])");
  ShellProcess shell(working_dir.path(), with_desktop({"ORVANE_ENGINE_DIR=" + engine.dir().string()}));
  const test::XServer x;
  const auto window = shown_window(x, shell);
  ASSERT_TRUE(window) << "no window on screen";
  EXPECT_EQ(x.title(*window), WINDOW_TITLE);
  // The first load may come before the Engine listens; the start-up reload then brings the page.
  const auto page_requested = [&] {
    const auto requests = engine.events("request");
    return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/"; });
  };
  const auto shell_ended = [&] { return !test::process_alive(static_cast<std::uint32_t>(shell.pid())); };
  wait_until([&] { return page_requested() || shell_ended(); }, 20s);
  EXPECT_TRUE(page_requested()) << "the Engine never saw the window ask for its page;" << stderr_text(shell);
}

TEST_F(ShellBinary, WithoutAnEngineDirectoryNothingRunsAndNothingIsWritten) {
  // A copy of the binary far from the repository, started from a directory
  // with no Engine around it, finds none.
  const auto binary = working_dir.write("bin/orvane");
  std::filesystem::copy_file(ORVANE_SHELL_BINARY, binary, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(binary, std::filesystem::perms::owner_all);
  ShellProcess shell(working_dir.path(), QUIET_DESKTOP, binary);

  const test::XServer x;
  const auto window = shown_window(x, shell);
  ASSERT_TRUE(window) << "no window on screen";
  ASSERT_TRUE(event_loop_answers(x, *window)) << "the close request was not handled;" << stderr_text(shell);
  EXPECT_TRUE(shell.stderr_lines().empty()) << stderr_text(shell);
  EXPECT_FALSE(port_in_use());
}

TEST_F(ShellBinary, WithoutADisplayItSaysSoAndLaunchesNothing) {
  const test::FixtureEngine engine(R"([{"reply":"healthy"}])");
  ShellProcess shell(working_dir.path(),
                     {"ORVANE_ENGINE_DIR=" + engine.dir().string(), "DISPLAY=", "WAYLAND_DISPLAY="});
  ASSERT_TRUE(wait_until([&] { return !test::process_alive(static_cast<std::uint32_t>(shell.pid())); }));
  const int status = shell.terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "wait status " << status;
  EXPECT_EQ(shell.stderr_lines(),
            std::vector<std::string>{"failed to run the application: GTK cannot start: there is no display "
                                     "(DISPLAY is not set)"});
  EXPECT_TRUE(engine.events().empty()) << "an Engine was started";
}

}  // namespace
}  // namespace orvane
