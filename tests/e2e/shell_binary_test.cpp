// The real Shell binary with the reference Engine, as a person would run it.
#include <gtest/gtest.h>

#include "engine/engine_process.h"
#include "engine/probes.h"
#include "support/http.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::ShellProcess;
using test::wait_until;

std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const auto& line) { return line.starts_with(prefix); });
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
  const std::vector<std::string> environment{"ORVANE_ENGINE_DIR=" ORVANE_SOURCE_DIR "/resources/engine"};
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

TEST_F(ShellBinary, WithoutAnEngineDirectoryNothingRunsAndNothingIsWritten) {
  // A copy of the binary far from the repository, started from a directory
  // with no Engine around it, finds none.
  const auto binary = working_dir.write("bin/orvane");
  std::filesystem::copy_file(ORVANE_SHELL_BINARY, binary, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(binary, std::filesystem::perms::owner_all);
  ShellProcess shell(working_dir.path(), {}, binary);

  // Start-up is over once the engine monitor and the start-up watch run.
  ASSERT_TRUE(wait_until([&] { return shell.thread_count() >= 3; }));
  EXPECT_TRUE(shell.stderr_lines().empty());
  EXPECT_FALSE(port_in_use());
}

}  // namespace
}  // namespace orvane
