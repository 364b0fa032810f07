// An update whose script was killed in the middle of --apply, as a crash or a
// power cut leaves it: the next Shell finds the marker, rolls the swap back
// before it launches anything, and the previous version serves again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>

#include "support/engine_dir_state.h"
#include "e2e/shell_desktop.h"
#include "engine/engine_process.h"
#include "engine/probes.h"
#include "support/http.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::stderr_text;

constexpr const char* MARKER_LINE = "[update] 启动检测到残留 pending → 回滚到已知 good";
constexpr const char* ROLLBACK_LINE = "[update] apply-update --rollback 成功";
constexpr const char* SPAWN_LINE = "[shell] engine spawned pid=";

// Where --apply was killed: after its `step`th durable step.
struct InterruptedAt {
  const char* name;
  int step;
  bool new_engine_in_place;  // whether the new Engine file had replaced the old one by then
};

// The index of the first line that starts with `prefix`, or the number of lines.
std::size_t position_of(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::ranges::find_if(lines, [&](const auto& line) { return line.starts_with(prefix); }) - lines.begin();
}

class InterruptedUpdate : public testing::TestWithParam<InterruptedAt> {
 protected:
  void SetUp() override { ASSERT_FALSE(port_in_use()) << "port 9876 is taken by someone else"; }

  void TearDown() override {
    shell.reset();
    // The Engine outlives the Shell by design; the test removes it.
    for (const pid_t engine : test::processes_running(engine_dir, "orvane-engine.mjs")) kill_process_tree(engine);
  }

  test::TempDir root;
  const fs::path engine_dir = test::copy_reference_engine(root.path());
  const test::Tree previous_version = test::snapshot(engine_dir);
  std::unique_ptr<test::ShellProcess> shell;
};

TEST_P(InterruptedUpdate, TheNextStartRollsBackByteForByteAndThePreviousVersionServes) {
  // The staged Engine never listens: were it left in place, nothing would serve.
  const test::Tree next_version = test::stage_broken_update(engine_dir);
  ASSERT_TRUE(next_version.contains("orvane-engine.mjs"));
  const auto status = test::run_apply_killed_after(engine_dir, GetParam().step);
  ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
      << "--apply ran past step " << GetParam().step;
  ASSERT_TRUE(test::update_pending(engine_dir));
  ASSERT_EQ(test::read_file(engine_dir / "orvane-engine.mjs") == next_version.at("orvane-engine.mjs"),
            GetParam().new_engine_in_place);

  shell = std::make_unique<test::ShellProcess>(root.path(),
                                               test::with_desktop({"ORVANE_ENGINE_DIR=" + engine_dir.string()}));
  const auto spawned = shell->wait_for_line(SPAWN_LINE, 20s);
  ASSERT_TRUE(spawned) << stderr_text(*shell);
  const auto pid = static_cast<std::uint32_t>(std::stoul(spawned->substr(std::string(SPAWN_LINE).size())));
  EXPECT_TRUE(test::wait_until([&] { return port_owner_pid() == pid && engine_healthy(); }))
      << "the Engine the Shell launched does not serve;" << stderr_text(*shell);

  // The rollback ran, and ended, before the launch.
  const auto lines = shell->stderr_lines();
  EXPECT_LT(position_of(lines, MARKER_LINE), position_of(lines, ROLLBACK_LINE)) << stderr_text(*shell);
  EXPECT_LT(position_of(lines, ROLLBACK_LINE), position_of(lines, SPAWN_LINE)) << stderr_text(*shell);
  EXPECT_EQ(test::snapshot(engine_dir), previous_version) << "not the previous version, byte for byte";
  const std::string health = test::http_exchange(ENGINE_PORT, test::http_request("GET", "/health"));
  EXPECT_NE(health.find(R"("version":"1.0.0")"), std::string::npos) << health;
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedUpdate,
                         testing::Values(InterruptedAt{"marker_written", 1, false},
                                         InterruptedAt{"previous_version_moved_aside", 5, false},
                                         InterruptedAt{"new_engine_moved_in", 11, true},
                                         InterruptedAt{"applied_but_not_committed", 14, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
