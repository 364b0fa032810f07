// The Shell killed with SIGKILL at moments drawn from a seeded list: during
// start-up (with an unfinished update to roll back), during an update swap
// and during a restart chosen from the tray. Whatever the moment, the Engine
// directory holds one whole version or is marked for rollback, and the next
// start brings exactly one healthy Engine back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "support/engine_dir_state.h"
#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "e2e/tray_panel.h"
#include "engine/probes.h"
#include "support/http.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "support/tray_bus.h"
#include "support/wait.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using test::stderr_text;
using test::Tree;
using test::wait_until;

constexpr std::uint32_t DEFAULT_SEED = 20240917;
constexpr int ROUNDS = 4;
constexpr int APPLY_STEPS = 14;  // the durable steps of the reference --apply

// ORVANE_FAULT_SEED replays another list; every failure names the seed in use.
std::uint32_t fault_seed() {
  const char* seed = std::getenv("ORVANE_FAULT_SEED");
  return seed != nullptr ? static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)) : DEFAULT_SEED;
}

// The same numbers for the same seed and phase on every machine: the engine's
// output and seed_seq are fixed by the standard, and no distribution is used.
class SeededMoments {
 public:
  SeededMoments(std::uint32_t seed, std::uint32_t phase) : seed_(seed) {
    std::seed_seq sequence{seed, phase};
    random_.seed(sequence);
  }
  std::uint32_t seed() const { return seed_; }
  // A whole number from 0 to `most`.
  std::uint32_t upto(std::uint32_t most) { return random_() % (most + 1); }

 private:
  std::uint32_t seed_;
  std::mt19937 random_;
};

// Each round has an Engine directory and Shells of its own, and removes them itself.
class ShellKilled : public test::ShellTest {
 protected:
  void TearDown() override { end_round(); }

  // A fresh copy of the reference Engine for one round, with the port free.
  void begin_round() {
    ASSERT_FALSE(port_in_use()) << "port 9876 is taken by pid " << port_owner_pid().value_or(0);
    root.emplace();
    engine_dir = test::copy_reference_engine(root->path());
    previous_version = test::snapshot(engine_dir);
  }

  std::unique_ptr<test::ShellProcess> round_shell() const {
    return std::make_unique<test::ShellProcess>(root->path(),
                                                test::with_desktop({"ORVANE_ENGINE_DIR=" + engine_dir.string()}));
  }

  // The fault itself: a pause of the drawn length, then SIGKILL, as a crash
  // or the task manager ends the Shell. The update script and the Engine
  // are processes of their own and run on.
  void kill_first_shell_after(milliseconds delay) {
    std::this_thread::sleep_for(delay);
    ::kill(first->pid(), SIGKILL);
    ASSERT_TRUE(first->wait_for_exit()) << "the Shell outlived SIGKILL";
  }

  // Once no update script runs any more: one whole version, or the marker that makes the next start roll back.
  void expect_whole_or_marked(const Tree& next_version) {
    ASSERT_TRUE(wait_until([&] { return test::processes_running(engine_dir, "apply-update.mjs").empty(); }, 30s))
        << "an update script is still running";
    const Tree version = test::version_in(engine_dir);
    EXPECT_TRUE(version == previous_version || version == next_version || test::update_pending(engine_dir))
        << "a mix of versions with no marker;" << stderr_text(*first);
  }

  // The next start finishes any rollback and ends with one healthy Engine,
  // which serves the version on disk unless it was left running from before.
  void expect_next_start_recovers(const Tree& next_version) {
    second = round_shell();
    ASSERT_TRUE(test::wait_for_name(test::tray_item_name(*second), true, 20s)) << stderr_text(*second);
    EXPECT_FALSE(test::update_pending(engine_dir));
    const Tree version = test::version_in(engine_dir);
    EXPECT_TRUE(version == previous_version || version == next_version)
        << "a mix of versions after the next start;" << stderr_text(*second);
    // One Engine runs from the directory, and it is the one on the port.
    const auto engines = [&] { return test::processes_running(engine_dir, "orvane-engine.mjs"); };
    const auto one_serves = [&] { return engines().size() == 1 && test::serving_from(engine_dir); };
    EXPECT_TRUE(wait_until(one_serves, 20s)) << engines().size() << " Engines running;" << stderr_text(*second);
    if (test::count_prefix(second->stderr_lines(), test::REUSE_LINE) == 0) {
      EXPECT_EQ(test::served_version(), version == next_version ? "1.0.1" : "1.0.0") << stderr_text(*second);
    }
  }

  void end_round() {
    first.reset();
    second.reset();
    if (!root) return;
    // The Engine outlives the Shell by design; the test removes all the round left running.
    test::end_processes_in(engine_dir);
    root.reset();
  }

  std::optional<test::TempDir> root;
  fs::path engine_dir;
  Tree previous_version;
  std::unique_ptr<test::ShellProcess> first;
  std::unique_ptr<test::ShellProcess> second;
};

TEST_F(ShellKilled, DuringStartUpWithAnUnfinishedUpdateTheNextStartRollsItBack) {
  SeededMoments moments(fault_seed(), 1);
  for (int round = 0; round < ROUNDS; ++round) {
    const int step = static_cast<int>(moments.upto(APPLY_STEPS - 1)) + 1;
    const milliseconds delay(moments.upto(1500));
    SCOPED_TRACE(testing::Message() << "seed " << moments.seed() << ", round " << round
                                    << ": --apply killed after step " << step << ", the Shell " << delay.count()
                                    << " ms after its start");
    ASSERT_NO_FATAL_FAILURE(begin_round());
    const Tree broken = test::stage_broken_update(engine_dir);
    ASSERT_FALSE(broken.empty());
    test::run_apply_killed_after(engine_dir, step);
    ASSERT_TRUE(test::update_pending(engine_dir));

    first = round_shell();
    ASSERT_NO_FATAL_FAILURE(kill_first_shell_after(delay));
    ASSERT_NO_FATAL_FAILURE(expect_whole_or_marked(broken));
    ASSERT_NO_FATAL_FAILURE(expect_next_start_recovers(broken));
    EXPECT_EQ(test::snapshot(engine_dir), previous_version) << "not the previous version, byte for byte";
    end_round();
  }
}

TEST_F(ShellKilled, DuringAnUpdateSwapTheDirectoryStaysWholeAndTheNextStartServes) {
  const Tree next = test::next_reference_version();
  ASSERT_FALSE(next.empty()) << "the reference Engine staged nothing";
  SeededMoments moments(fault_seed(), 2);
  for (int round = 0; round < ROUNDS; ++round) {
    const milliseconds delay(moments.upto(2500));
    SCOPED_TRACE(testing::Message() << "seed " << moments.seed() << ", round " << round << ": the Shell killed "
                                    << delay.count() << " ms after the update was asked for");
    ASSERT_NO_FATAL_FAILURE(begin_round());
    first = round_shell();
    ASSERT_TRUE(wait_until([&] { return test::serving_from(engine_dir); }, 20s)) << stderr_text(*first);
    const std::string reply = test::http_exchange(ENGINE_PORT, test::http_request("POST", "/api/update"));
    ASSERT_TRUE(reply.starts_with("HTTP/1.1 202")) << reply;

    ASSERT_NO_FATAL_FAILURE(kill_first_shell_after(delay));
    ASSERT_NO_FATAL_FAILURE(expect_whole_or_marked(next));
    ASSERT_NO_FATAL_FAILURE(expect_next_start_recovers(next));
    end_round();
  }
}

TEST_F(ShellKilled, DuringARestartTheNextStartLeavesExactlyOneEngine) {
  SeededMoments moments(fault_seed(), 3);
  for (int round = 0; round < ROUNDS; ++round) {
    const milliseconds delay(moments.upto(2500));
    SCOPED_TRACE(testing::Message() << "seed " << moments.seed() << ", round " << round << ": the Shell killed "
                                    << delay.count() << " ms after the restart was chosen");
    ASSERT_NO_FATAL_FAILURE(begin_round());
    first = round_shell();
    ASSERT_TRUE(test::wait_for_name(test::tray_item_name(*first), true, 20s)) << stderr_text(*first);
    ASSERT_TRUE(wait_until([&] { return test::serving_from(engine_dir); }, 20s)) << stderr_text(*first);
    ASSERT_EQ(test::choose_menu_entry(*first, test::MENU_RESTART), "");

    ASSERT_NO_FATAL_FAILURE(kill_first_shell_after(delay));
    ASSERT_NO_FATAL_FAILURE(expect_whole_or_marked({}));
    ASSERT_NO_FATAL_FAILURE(expect_next_start_recovers({}));
    EXPECT_EQ(test::snapshot(engine_dir), previous_version) << "a service command changed the Engine directory";
    end_round();
  }
}

}  // namespace
}  // namespace orvane
