// The Shell's most ordinary day: quitting from the tray leaves the Engine
// running, the next Shell reuses it, and the restart and the update that the
// Engine's page asks for are carried out by that Shell, and by the one after.
#include <gtest/gtest.h>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "e2e/tray_panel.h"
#include "engine/probes.h"
#include "support/http.h"
#include "support/wait.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::stderr_text;
using test::wait_until;

std::string post(const char* path) { return test::http_exchange(ENGINE_PORT, test::http_request("POST", path)); }

class ShellReuse : public test::ShellTest {
 protected:
  // Quits from the tray, which leaves the Engine serving.
  void quit_shell() {
    ASSERT_NO_FATAL_FAILURE(quit_from_tray());
    ASSERT_TRUE(engine_healthy());
  }

  // Starts a Shell that reuses the Engine now serving.
  void start_reusing_shell() {
    ASSERT_NO_FATAL_FAILURE(start_shell(engine_dir));
    ASSERT_TRUE(shell->wait_for_line(test::REUSE_LINE)) << stderr_text(*shell);
  }

  // Presses the page's restart: a new Engine serves, started by this Shell.
  void restart_from_the_page() {
    const auto before = port_owner_pid();
    ASSERT_TRUE(post("/api/restart").starts_with("HTTP/1.1 202")) << stderr_text(*shell);
    ASSERT_TRUE(shell->wait_for_line(test::RESTART_LINE, 20s)) << stderr_text(*shell);
    ASSERT_TRUE(wait_until([&] { return engine_healthy() && port_owner_pid() != before; }, 20s)) << stderr_text(*shell);
    EXPECT_EQ(lines_starting(test::exit_line(99)), 1u) << stderr_text(*shell);
    EXPECT_EQ(lines_starting(test::SPAWN_LINE + std::to_string(*port_owner_pid()) + " "), 1u) << stderr_text(*shell);
  }

  const fs::path engine_dir = reference_engine_copy(working_dir.path());
};

TEST_F(ShellReuse, LaterShellsCarryOutTheRestartAndTheUpdateThatTheEngineAsksFor) {
  ASSERT_NO_FATAL_FAILURE(start_shell(engine_dir));
  ASSERT_TRUE(shell->wait_for_line(test::SPAWN_LINE, 20s)) << stderr_text(*shell);
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }, 20s)) << stderr_text(*shell);
  ASSERT_NO_FATAL_FAILURE(quit_shell());

  ASSERT_NO_FATAL_FAILURE(start_reusing_shell());
  ASSERT_NO_FATAL_FAILURE(restart_from_the_page());
  ASSERT_TRUE(post("/api/update").starts_with("HTTP/1.1 202")) << stderr_text(*shell);
  ASSERT_TRUE(shell->wait_for_line(test::COMMIT_LINE, 60s)) << stderr_text(*shell);
  const auto lines = shell->stderr_lines();
  EXPECT_EQ(test::count_prefix(lines, test::exit_line(95)), 1u) << stderr_text(*shell);
  EXPECT_EQ(test::count_prefix(lines, "[update] exit95 → 开始换装"), 1u) << stderr_text(*shell);
  EXPECT_EQ(test::count_prefix(lines, "[update] 新版健康 → 提交"), 1u) << stderr_text(*shell);
  EXPECT_EQ(test::served_version(), "1.0.1");
  ASSERT_NO_FATAL_FAILURE(quit_shell());

  ASSERT_NO_FATAL_FAILURE(start_reusing_shell());
  ASSERT_NO_FATAL_FAILURE(restart_from_the_page());
  EXPECT_EQ(lines_starting("[shell] reused engine ended"), 0u) << stderr_text(*shell);
}

}  // namespace
}  // namespace orvane
