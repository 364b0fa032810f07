// The update swap with real Engine and update-script processes, its waits in virtual time.
#include "update/update_swap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/engine_process.h"
#include "engine/monitor.h"
#include "support/capture_log.h"
#include "support/engine_fixture.h"
#include "support/loopback_server.h"
#include "support/virtual_clock.h"
#include "support/wait.h"
#include "update/script_wait.h"
#include "update/update_lock.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

// A diagnostic line and how many clock sleeps had been made before it.
struct TracedLine {
  std::string text;
  // Serves as an index into the clock's list of sleeps: the first sleep after this line is at this
  // position.
  std::size_t sleeps_before;
};

// Runs the swap against real processes while recording each log line with the number of sleeps
// before it, so that tests can check both the order of steps and the pauses between them.
class UpdateSwap : public test::EngineFixture {
 protected:
  void TearDown() override {
    test::CapturedLog quiet;
    stop_engine(context(), state);
  }

  using EngineFixture::context;
  // Declaring this overload hides the base's context(clock), which the using line brings back.
  // Tests that need another clock call that form.
  EngineContext context() { return context(clock); }

  // Returns a copy made under the lock, because a monitor or a second Shell may be logging from
  // another thread meanwhile.
  std::vector<TracedLine> trace() const {
    std::lock_guard lock(mutex_);
    return trace_;
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> texts;
    for (const auto& line : trace()) texts.push_back(line.text);
    return texts;
  }

  // The traced line that starts with `prefix`.
  TracedLine line(const std::string& prefix) const {
    // The first match wins. For a prefix that occurs twice, such as the spawn line after a
    // rollback, this is the earlier launch.
    for (const auto& entry : trace())
      if (entry.text.starts_with(prefix)) return entry;
    ADD_FAILURE() << "no line starts with " << prefix;
    return {};
  }

  // The sleeps made between two lines, but for the pauses of a wait for an update script.
  std::vector<std::chrono::milliseconds> sleeps_between(const std::string& first, const std::string& second) const {
    // With 2 sleeps before the first line and 5 before the second, this yields sleeps 2, 3 and 4,
    // counted from 0. The first line must not come after the second, and the swap must have run on
    // the fixture's clock, since the counts are taken from that one.
    const auto all = clock.sleeps();
    std::vector<std::chrono::milliseconds> between(all.begin() + line(first).sleeps_before,
                                                   all.begin() + line(second).sleeps_before);
    std::erase(between, UPDATE_SCRIPT_POLL_PAUSE);
    return between;
  }

  // The pid in a "[shell] engine spawned pid=..." line.
  static std::uint32_t spawned_pid(const std::string& spawn_line) {
    // Skips the four characters of "pid=" and reads digits up to the next space: "pid=4120
    // node=node" gives 4120.
    return static_cast<std::uint32_t>(std::stoul(spawn_line.substr(spawn_line.find("pid=") + 4)));
  }

  test::VirtualClock clock{2ms};
  EngineState state;

 private:
  mutable std::mutex mutex_;
  std::vector<TracedLine> trace_;
  // Declared last, so it is destroyed first: its callback uses the mutex, the trace and the clock,
  // which must outlive it.
  test::CapturedLog log{[this](const std::string& text) {
    std::lock_guard lock(mutex_);
    trace_.push_back({text, clock.sleep_count()});
  }};
};

TEST_F(UpdateSwap, Exit95AppliesAndCommitsOnceTheEngineItLaunchedAnswers) {
  auto& engine = use_engine(R"([{"reply":"none","exit_code":95,"exit_after_ms":20},{"reply":"healthy"}])", "{}");
  spawn_managed_engine(context(), state);
  // On its own thread, because the monitor goes on watching the relaunched Engine after the swap;
  // setting shutting_down is what lets the join below return.
  std::thread monitor([this] { monitor_engine(context(), state, handle_update_exit); });

  ASSERT_TRUE(wait_until([&] { return lines().size() >= 7; }));
  state.shutting_down = true;
  monitor.join();

  // The Engines write their start events themselves, perhaps later than the Shell logs their
  // launch, so both must be there before their pids are read.
  ASSERT_TRUE(engine.wait_for("start", 2));
  const auto spawned = engine.events("start");
  const auto spawn_line = [&](int launch) {
    return "[shell] engine spawned pid=" + std::to_string(spawned[launch].pid) +
           " node=node dir=" + engine.dir().string();
  };
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         spawn_line(0),
                         "[shell] engine exited code=95",
                         "[update] exit95 → 开始换装",
                         "[update] apply-update --apply 成功",
                         spawn_line(1),
                         "[update] 新版健康 → 提交",
                         "[update] apply-update --commit 成功",
                     }));
  // The state must have moved on from the process that exited with 95 to the one launched after
  // the apply.
  EXPECT_EQ(state.child_pid(), spawned[1].pid);
}

TEST_F(UpdateSwap, CommitsOnceTheNewEngineAnswers) {
  // The new Engine listens only after the third failed check: that pause
  // lasts until it does, the two before it end long before.
  auto& engine = use_engine(R"([{"reply":"healthy","listen_after_ms":3000}])", "{}");
  int pauses = 0;
  clock.on_sleep([&](std::chrono::milliseconds pause) {
    // The 700ms test comes first, so pauses of other lengths, such as those of a script wait, are
    // not counted. The callback runs inside the sleep and so holds the swap there until the Engine
    // listens.
    if (pause == 700ms && ++pauses == 3) (void)engine.wait_for("ready", 1);
  });

  handle_update_exit(context(), state);

  // The callback refers to locals of this test, while TearDown uses the same clock after they are
  // gone.
  clock.on_sleep({});
  EXPECT_EQ(lines().back(), "[update] apply-update --commit 成功");
  // Checks one to three fail and are each followed by a pause; the fourth succeeds, which makes
  // three pauses.
  EXPECT_EQ(sleeps_between("[shell] engine spawned", "[update] 新版健康 → 提交"),
            std::vector<std::chrono::milliseconds>(3, 700ms));
}

TEST_F(UpdateSwap, NotHealthyWithin60SecondsRollsBackAndRelaunches) {
  auto& engine = use_engine(R"([{"reply":"none"},{"reply":"none"}])", "{}");

  handle_update_exit(context(), state);

  // The virtual minute may pass before the new Engine even wrote its first
  // event, so the Shell's own lines say which process was which.
  const auto all = lines();
  // Swap begun, apply done, new version launched, time run out, rollback done, previous version
  // launched.
  ASSERT_EQ(all.size(), 6u);
  const std::string& new_version = all[2];
  const std::string& previous_version = all[5];
  const std::string timed_out = "[update] 新版 60s 内未就绪 → 回滚到旧版";
  const std::string rolled_back = "[update] apply-update --rollback 成功";
  EXPECT_EQ(all[3], timed_out);
  EXPECT_EQ(all[4], rolled_back);
  // Checks at 0, 0.7, ..., 59.5 s; the one at 60.2 s is never made.
  EXPECT_EQ(sleeps_between(new_version, timed_out), std::vector<std::chrono::milliseconds>(86, 700ms));
  EXPECT_EQ(sleeps_between(timed_out, rolled_back), std::vector<std::chrono::milliseconds>{1200ms});
  EXPECT_FALSE(test::process_alive(spawned_pid(new_version)));
  EXPECT_EQ(state.child_pid(), spawned_pid(previous_version));
  // Exactly these two runs: a version that did not answer must not be committed.
  const auto runs = engine.events("update");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].argument, "--apply");
  EXPECT_EQ(runs[1].argument, "--rollback");
}

struct ApplyFailureCase {
  const char* name;
  std::optional<std::string> update_script;  // its behaviour; none: no script at all
  std::vector<std::string> lines_before_relaunch;
};

class ApplyFailure : public UpdateSwap, public testing::WithParamInterface<ApplyFailureCase> {};

// However the apply fails, the Engine is launched again, even if the rollback was skipped as well.
// The spawn line is checked by its beginning and then removed, since its pid differs from run to
// run.
TEST_P(ApplyFailure, RollsBackAndRelaunches) {
  use_engine(R"([{"reply":"none"}])", GetParam().update_script);

  handle_update_exit(context(), state);

  auto all = lines();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_TRUE(all.back().starts_with("[shell] engine spawned pid=")) << all.back();
  all.pop_back();
  EXPECT_EQ(all, GetParam().lines_before_relaunch);
  EXPECT_TRUE(state.child_pid());
}

// In the first case only --apply is given an exit code, so the rollback succeeds. In the second
// both steps are skipped for want of a script, and the skipped apply still counts as a failure.
INSTANTIATE_TEST_SUITE_P(Causes, ApplyFailure,
                         testing::Values(ApplyFailureCase{"script_exits_3",
                                                          R"({"exit_codes":{"--apply":3}})",
                                                          {
                                                              "[update] exit95 → 开始换装",
                                                              "[update] apply-update --apply 失败 code=3",
                                                              "[update] 换装失败 → 回滚并重启旧版",
                                                              "[update] apply-update --rollback 成功",
                                                          }},
                                         ApplyFailureCase{"script_missing",
                                                          std::nullopt,
                                                          {
                                                              "[update] exit95 → 开始换装",
                                                              "[update] 缺 apply-update.mjs，跳过 --apply",
                                                              "[update] 换装失败 → 回滚并重启旧版",
                                                              "[update] 缺 apply-update.mjs，跳过 --rollback",
                                                          }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateSwap, ScriptThatCannotStartCountsAsFailure) {
  auto& engine = use_engine(R"([{"reply":"none"}])", "{}");
  auto not_a_program = context();
  // The runtime is a directory, not a program.
  not_a_program.search = [dir = engine.dir()] {
    // The Engine directory stays valid and only the runtime is unusable, so the script is found
    // but cannot be started.
    return PathSearchInputs{.engine_dir_variable = dir, .node_variable = dir};
  };

  handle_update_exit(not_a_program, state);

  const auto all = lines();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_TRUE(all[1].starts_with("[update] apply-update --apply 启动失败: ")) << all[1];
  // On POSIX systems 13 is EACCES, the error for executing a directory.
  EXPECT_NE(all[1].find("(os error 13)"), std::string::npos) << all[1];
  EXPECT_EQ(all[2], "[update] 换装失败 → 回滚并重启旧版");
  EXPECT_TRUE(all[3].starts_with("[update] apply-update --rollback 启动失败: ")) << all[3];
  // The relaunch needs the same runtime and fails too, so the swap ends with no Engine and the
  // state must hold no pid.
  EXPECT_TRUE(all[4].starts_with("[shell] engine spawn failed: ")) << all[4];
  EXPECT_FALSE(state.child_pid());
}

TEST_F(UpdateSwap, AScriptThatNeverEndsIsKilledAtTheLimitAndTheApplyCountsAsFailed) {
  auto& engine = use_engine(R"([{"reply":"none"}])", R"({"hang":["--apply"]})");
  // Ten virtual minutes at no real cost, once the stuck script really runs;
  // past the limit time goes at a real pace again, for the rollback's script.
  test::VirtualClock fast;
  bool started = false;
  fast.on_sleep([&](std::chrono::milliseconds) {
    // Holds the first sleep until the script has reported itself. Otherwise the 600 virtual
    // seconds could pass before the process had written its event, and its pids could not be
    // checked below.
    if (!started) started = engine.wait_for("update", 1, 30s);
    // Without a real pause here, the rollback's script could also be timed out in virtual time
    // before it had any chance to finish.
    if (fast.elapsed() > UPDATE_SCRIPT_LIMIT) std::this_thread::sleep_for(2ms);
  });

  handle_update_exit(context(fast), state);

  fast.on_sleep({});
  const auto all = lines();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], "[update] exit95 → 开始换装");
  EXPECT_EQ(all[1], "[update] apply-update --apply 600s 内未结束 → 已终止");
  EXPECT_EQ(all[2], "[update] 换装失败 → 回滚并重启旧版");
  EXPECT_EQ(all[3], "[update] apply-update --rollback 成功");
  EXPECT_TRUE(all[4].starts_with("[shell] engine spawned pid=")) << all[4];
  const auto runs = engine.events("update");
  ASSERT_EQ(runs.size(), 2u);
  // The script's child is checked as well as the script: ending the script alone would leave that
  // child running.
  ASSERT_TRUE(runs[0].grandchild);
  EXPECT_FALSE(test::process_alive(runs[0].pid));
  EXPECT_FALSE(test::process_alive(*runs[0].grandchild)) << "not the script's whole tree";
  EXPECT_EQ(runs[1].argument, "--rollback");
}

// Only the Engine just launched counts: another that answers on the port (an
// Engine that another Shell started, say) says nothing of the new version.
TEST_F(UpdateSwap, AHealthyAnswerFromAnotherProgramIsNotTheNewVersions) {
  // Listens on the Engine's port before the swap begins, so a healthy answer is there from the
  // first check on, though both launched Engines give none.
  test::LoopbackServer other(test::reply_healthy, test::LoopbackFamily::ipv4, port());
  auto& engine = use_engine(R"([{"reply":"none"},{"reply":"none"}])", "{}");

  handle_update_exit(context(), state);

  const auto all = lines();
  EXPECT_EQ(std::ranges::count(all, "[update] 新版健康 → 提交"), 0) << testing::PrintToString(all);
  EXPECT_EQ(std::ranges::count(all, "[update] 新版 60s 内未就绪 → 回滚到旧版"), 1) << testing::PrintToString(all);
  const auto runs = engine.events("update");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].argument, "--rollback");
}

// Two Shells of one Engine directory: the second starts while the first waits
// for its new version, whose marker it must not take for a Shell that died.
TEST_F(UpdateSwap, AnotherShellsStartUpRollbackWaitsForTheSwapAndFindsItDone) {
  auto& engine = use_engine(R"([{"reply":"healthy","listen_after_ms":1000}])", R"({"marks_pending":true})");
  // The first Shell waits in real time, so the second's start-up falls within the second or so
  // before the new Engine listens.
  test::VirtualClock real_time{test::VirtualClock::REAL_TIME};
  std::thread first_shell([&] { handle_update_exit(context(real_time), state); });
  // Once the apply has succeeded the pending marker exists, and the second Shell has something it
  // could wrongly roll back.
  ASSERT_TRUE(wait_until([&] { return std::ranges::count(lines(), "[update] apply-update --apply 成功") == 1; }));
  ASSERT_TRUE(engine.wait_for("start", 1));

  test::VirtualClock second_clock;
  rollback_pending_update(context(second_clock));
  // Taken before the join: the commit being the last line here shows that rollback_pending_update
  // itself waited, not the join.
  const auto after_second = lines();
  first_shell.join();

  EXPECT_EQ(std::ranges::count(after_second, UPDATE_LOCK_WAIT_LINE), 1) << testing::PrintToString(after_second);
  EXPECT_EQ(after_second.back(), "[update] apply-update --commit 成功") << "the second Shell went on before the swap ended";
  // Nothing was logged after the second Shell returned, and the two script runs below are the
  // first Shell's apply and commit, so no rollback took place.
  EXPECT_EQ(lines(), after_second);
  const auto runs = engine.events("update");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].argument, "--commit");
  EXPECT_EQ(state.child_pid(), engine.launch_pid(0));
  EXPECT_TRUE(test::process_alive(engine.launch_pid(0)));
}

// The new version has already proved healthy, so a failed commit is logged and the Engine left
// running. A rollback or relaunch would add to the five lines: begun, applied, launched, healthy,
// commit failed.
TEST_F(UpdateSwap, FailedCommitChangesNothingElse) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])", R"({"exit_codes":{"--commit":4}})");

  handle_update_exit(context(), state);

  EXPECT_EQ(lines().back(), "[update] apply-update --commit 失败 code=4");
  EXPECT_EQ(lines().size(), 5u);
  ASSERT_TRUE(engine.wait_for("ready", 1));
  EXPECT_EQ(state.child_pid(), engine.events("ready")[0].pid);
}

}  // namespace
}  // namespace orvane
