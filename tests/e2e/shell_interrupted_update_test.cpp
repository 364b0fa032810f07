// An update whose script was killed in the middle of --apply, as a crash or a
// power cut leaves it: the next Shell finds the marker, rolls the swap back
// before it launches anything, and the previous version serves again. And an
// update still under way when a second Shell starts: that Shell waits for the
// whole swap, which it then finds done, so the directory never holds a mix of
// both versions and the update is not undone under the Shell committing it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "engine/probes.h"
#include "support/engine_dir_state.h"
#include "support/http.h"
#include "support/posix/process_state.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "update/update_lock.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::stderr_text;

constexpr const char* MARKER_LINE = "[update] 启动检测到残留 pending → 回滚到已知 good";
constexpr const char* ROLLBACK_LINE = "[update] apply-update --rollback 成功";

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

// The update tests' Engine: a copy of the reference Engine, and its version as copied.
class EngineCopyTest : public test::ShellTest {
 protected:
  const fs::path engine_dir = reference_engine_copy(working_dir.path());
  const test::Tree previous_version = test::snapshot(engine_dir);
};

class InterruptedUpdate : public EngineCopyTest, public testing::WithParamInterface<InterruptedAt> {};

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

  launch_shell(engine_dir);
  const auto spawned = shell->wait_for_line(test::SPAWN_LINE, 20s);
  ASSERT_TRUE(spawned) << stderr_text(*shell);
  const auto pid = test::spawned_pid(*spawned);
  EXPECT_TRUE(test::wait_until([&] { return port_owner_pid() == pid && engine_healthy(); }))
      << "the Engine the Shell launched does not serve;" << stderr_text(*shell);

  // The rollback ran, and ended, before the launch.
  const auto lines = shell->stderr_lines();
  EXPECT_LT(position_of(lines, MARKER_LINE), position_of(lines, ROLLBACK_LINE)) << stderr_text(*shell);
  EXPECT_LT(position_of(lines, ROLLBACK_LINE), position_of(lines, test::SPAWN_LINE)) << stderr_text(*shell);
  EXPECT_EQ(test::snapshot(engine_dir), previous_version) << "not the previous version, byte for byte";
  EXPECT_EQ(test::served_version(), "1.0.0");
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedUpdate,
                         testing::Values(InterruptedAt{"marker_written", 1, false},
                                         InterruptedAt{"previous_version_moved_aside", 5, false},
                                         InterruptedAt{"new_engine_moved_in", 11, true},
                                         InterruptedAt{"applied_but_not_committed", 14, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class UpdateUnderWay : public EngineCopyTest {
 protected:
  void TearDown() override {
    first.reset();
    second.reset();
    EngineCopyTest::TearDown();
  }

  // The first Shell's --apply once its test hook has stopped it.
  std::optional<pid_t> stopped_apply() const {
    std::optional<pid_t> found;
    test::wait_until(
        [&] {
          const auto scripts = test::processes_running(engine_dir, "apply-update.mjs");
          if (scripts.size() == 1 && test::process_state(static_cast<std::uint32_t>(scripts[0])) == 'T') found = scripts[0];
          return found.has_value();
        },
        20s);
    return found;
  }

  std::unique_ptr<test::ShellProcess> first;
  std::unique_ptr<test::ShellProcess> second;
};

TEST_F(UpdateUnderWay, ASecondShellStartedMeanwhileWaitsForTheWholeSwapAndFindsItDone) {
  // The update script's own test hook stops the first Shell's --apply halfway
  // through moving the previous version aside, so that the second Shell surely
  // starts while the swap is under way.
  first = shell_for(engine_dir, {"ORVANE_UPDATE_STOP_AFTER=5"});
  ASSERT_TRUE(test::wait_until([&] { return test::serving_from(engine_dir); }, 20s)) << stderr_text(*first);
  const std::string reply = test::http_exchange(ENGINE_PORT, test::http_request("POST", "/api/update"));
  ASSERT_TRUE(reply.starts_with("HTTP/1.1 202")) << reply;
  const auto apply = stopped_apply();
  ASSERT_TRUE(apply) << stderr_text(*first);
  ASSERT_TRUE(test::update_pending(engine_dir));

  second = shell_for(engine_dir);
  ASSERT_TRUE(second->wait_for_line(UPDATE_LOCK_WAIT_LINE, 20s)) << stderr_text(*second);
  ::kill(*apply, SIGCONT);

  // The first Shell's swap goes to its end, commit included; the second then
  // finds no marker, nothing to roll back, and the new version serving.
  EXPECT_TRUE(first->wait_for_line(test::COMMIT_LINE, 90s)) << stderr_text(*first);
  EXPECT_TRUE(second->wait_for_line(test::REUSE_LINE, 30s)) << stderr_text(*second);
  EXPECT_EQ(test::count_prefix(second->stderr_lines(), MARKER_LINE), 0u) << stderr_text(*second);
  EXPECT_EQ(test::count_prefix(second->stderr_lines(), test::SPAWN_LINE), 0u) << stderr_text(*second);
  EXPECT_FALSE(test::update_pending(engine_dir));
  EXPECT_EQ(test::served_version(), "1.0.1");
  const auto left = test::snapshot(engine_dir);
  EXPECT_TRUE(std::ranges::none_of(left, [](const auto& entry) { return entry.first.starts_with(".staged") ||
                                                                         entry.first.starts_with(".previous"); }))
      << "the swap left a version beside the one in place";
}

}  // namespace
}  // namespace orvane
