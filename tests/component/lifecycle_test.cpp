// The managed Engine as a real process: launch, exit codes, stop and release.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/engine_process.h"
#include "engine/monitor.h"
#include "engine/probes.h"
#include "platform/program_file.h"
#include "support/capture_log.h"
#include "support/engine_fixture.h"
#include "support/posix/process_state.h"
#include "support/temp_dir.h"
#include "support/virtual_clock.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::CapturedLog;
using test::wait_until;

// Runs monitor_engine on its own thread and stops it at the end of the test;
// counts the update exits handed to it.
class MonitorThread {
 public:
  MonitorThread(const EngineContext& context, EngineState& state)
      : context_(context), state_(state), thread_([this] {
          // An update exit counts only if the monitor hands over the very state it was given, so a
          // handler called with some other state shows up as a missing count.
          monitor_engine(context_, state_, [this](const EngineContext&, EngineState& handed) {
            if (&handed == &state_) ++update_exits_;
          });
          // Set after monitor_engine has come back, so a test can see the loop end without joining
          // the thread.
          returned_ = true;
        }) {}
  // The flag must be set before the join: the monitor polls until it sees it, and the join would
  // otherwise never return. The flag stays set in the test's state afterwards.
  ~MonitorThread() {
    state_.shutting_down = true;
    thread_.join();
  }
  bool returned() const { return returned_; }
  int update_exits() const { return update_exits_; }

 private:
  // A copy, because the tests pass the temporary that context() returns; a reference would dangle
  // once the constructor is done.
  const EngineContext context_;
  EngineState& state_;
  std::atomic<bool> returned_{false};
  std::atomic<int> update_exits_{0};
  // Declared last and so initialised last: the thread starts running in the constructor and uses
  // the members above at once. Moved further up, it could touch them before they exist.
  std::thread thread_;
};

// Gives each test a fresh EngineState and a virtual clock, and stops whatever Engine is left at
// the end. A MonitorThread is local to the test body, so it has been joined before TearDown runs
// and cannot relaunch what TearDown stops.
class Lifecycle : public test::EngineFixture {
 protected:
  void TearDown() override {
    // Whatever the test left running goes.
    CapturedLog quiet;
    // Reaches both a child in the slot and an Engine known only by the port it holds, as the stop
    // tests below show.
    stop_engine(context(), state);
  }

  using EngineFixture::context;
  // This overload alone would hide the base class's context(clock), which it calls; the
  // using-declaration above keeps both visible.
  EngineContext context() { return context(clock); }

  // Every monitor poll takes 5 ms of real time, whatever the interval.
  test::VirtualClock clock{5ms};
  EngineState state;
};

TEST_F(Lifecycle, SpawnLogsPidNodeAndDirectoryAndStoresTheChild) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  CapturedLog log;

  spawn_managed_engine(context(), state);

  ASSERT_TRUE(engine.wait_for("ready", 1));
  const auto ready = engine.events("ready").front();
  EXPECT_EQ(state.child_pid(), ready.pid);
  // Comparing the whole list also fails on any extra line. The pid in it comes from the Engine's
  // own event, not from the Shell's record.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[shell] engine spawned pid=" + std::to_string(ready.pid) +
                                                  " node=node dir=" + engine.dir().string()});
  EXPECT_TRUE(engine_healthy(port()));
}

TEST_F(Lifecycle, EngineRunsWithTheScriptAsOnlyArgumentInItsDirectory) {
  auto& engine = use_engine(R"([{"reply":"none"}])");
  spawn_managed_engine(context(), state);
  ASSERT_TRUE(engine.wait_for("start", 1));
  // The fixture records argv after the script, and its working directory.
  const std::string line = test::read_file(engine.dir() / "events.log");
  // An empty list here means that nothing followed the script on the command line.
  EXPECT_NE(line.find(R"("argv":[])"), std::string::npos) << line;
  EXPECT_NE(line.find(engine.dir().string()), std::string::npos) << line;
}

TEST_F(Lifecycle, Exit99RelaunchesWithANewPid) {
  // One entry per launch: the first Engine asks for a restart by exiting with 99 after 100 ms, the
  // second stays up.
  auto& engine = use_engine(R"([{"reply":"healthy","exit_code":99,"exit_after_ms":100},{"reply":"healthy"}])");
  CapturedLog log;
  spawn_managed_engine(context(), state);
  MonitorThread monitor(context(), state);

  ASSERT_TRUE(engine.wait_for("ready", 2));
  const auto ready = engine.events("ready");
  EXPECT_NE(ready[0].pid, ready[1].pid);
  // Polled, not compared once: the relaunch runs on the monitor's thread, and the new Engine may
  // report ready before that thread has stored it in the slot.
  ASSERT_TRUE(wait_until([&] { return state.child_pid() == ready[1].pid; }));
  EXPECT_EQ(log.count("[shell] engine exited code=99"), 1u);
  EXPECT_EQ(log.count("[shell] exit 99 -> restart engine"), 1u);
  EXPECT_EQ(log.count_prefix("[shell] engine spawned pid=" + std::to_string(ready[1].pid)), 1u);
}

class OtherExitCodes : public Lifecycle, public testing::WithParamInterface<int> {};

TEST_P(OtherExitCodes, LeaveTheEngineDown) {
  const int code = GetParam();
  // With code 3 the text becomes [{"reply":"none","exit_code":3,"exit_after_ms":50}].
  auto& engine = use_engine(R"([{"reply":"none","exit_code":)" + std::to_string(code) + R"(,"exit_after_ms":50}])");
  CapturedLog log;
  spawn_managed_engine(context(), state);
  MonitorThread monitor(context(), state);

  ASSERT_TRUE(log.wait_for_prefix("[shell] engine exited code=", 10s));
  // The monitor acts on a code right after logging it; two more polls prove it did nothing.
  const auto polls = clock.sleep_count();
  // If 7 sleeps were counted at the exit line, the wait ends at the 9th, which leaves the monitor
  // time to act wrongly before the checks below.
  ASSERT_TRUE(wait_until([&] { return clock.sleep_count() >= polls + 2; }));
  EXPECT_EQ(log.count("[shell] engine exited code=" + std::to_string(code)), 1u);
  EXPECT_EQ(log.count_prefix("[shell] engine spawned"), 1u);
  // The launches are counted twice, from the Shell's log and from the Engine's own events, so a
  // launch that one of them misses still shows.
  EXPECT_EQ(engine.events("start").size(), 1u);
  EXPECT_FALSE(state.child_pid());
  EXPECT_EQ(monitor.update_exits(), 0);
}

// Neither 99 nor 95, the two codes with a meaning of their own. 0 shows that a clean exit is not
// relaunched either, and 255 is the highest status a POSIX process can exit with.
INSTANTIATE_TEST_SUITE_P(Codes, OtherExitCodes, testing::Values(0, 1, 3, 255));

TEST_F(Lifecycle, Exit95IsHandedToTheUpdateHandlerOnce) {
  auto& engine = use_engine(R"([{"reply":"none","exit_code":95,"exit_after_ms":50}])");
  CapturedLog log;
  spawn_managed_engine(context(), state);
  MonitorThread monitor(context(), state);

  ASSERT_TRUE(wait_until([&] { return monitor.update_exits() == 1; }));
  // The count has just reached 1; two more polls give a second call the chance to happen, so that
  // the check after them really means once.
  const auto polls = clock.sleep_count();
  ASSERT_TRUE(wait_until([&] { return clock.sleep_count() >= polls + 2; }));
  EXPECT_EQ(monitor.update_exits(), 1);
  EXPECT_EQ(log.count("[shell] engine exited code=95"), 1u);
  EXPECT_EQ(log.count("[shell] exit 99 -> restart engine"), 0u);
  // The handler in MonitorThread only counts and launches nothing, so a second start could come
  // only from the monitor itself.
  EXPECT_EQ(engine.events("start").size(), 1u);
  EXPECT_FALSE(state.child_pid());
}

TEST_F(Lifecycle, AKilledEngineReportsTheSignalAsCode) {
  auto& engine = use_engine(R"([{"reply":"none"}])");
  CapturedLog log;
  spawn_managed_engine(context(), state);
  // The pid is read from the ready event, so that event must exist before the kill.
  ASSERT_TRUE(engine.wait_for("ready", 1));
  MonitorThread monitor(context(), state);
  ::kill(static_cast<pid_t>(engine.events("ready")[0].pid), SIGKILL);
  ASSERT_TRUE(log.wait_for_prefix("[shell] engine exited code=", 10s));
  // 137 is 128 + 9, the shell convention for a process ended by signal 9, SIGKILL.
  EXPECT_EQ(log.count("[shell] engine exited code=137"), 1u);
}

// The monitor waits on the Engine itself, but never longer than a poll
// interval before it looks at the quit flag again.
TEST_F(Lifecycle, QuitFlagStopsTheMonitorWhileItWatchesAnEngine) {
  auto& engine = use_engine(R"([{"reply":"none"}])");
  spawn_managed_engine(context(), state);
  ASSERT_TRUE(engine.wait_for("ready", 1));
  MonitorThread monitor(context(), state);
  ASSERT_TRUE(wait_until([&] { return clock.sleep_count() >= 2; }));
  state.shutting_down = true;
  EXPECT_TRUE(wait_until([&] { return monitor.returned(); }));
  for (const auto pause : clock.sleeps()) EXPECT_LE(pause, MONITOR_POLL_INTERVAL);
}

TEST_F(Lifecycle, AnExitIsActedOnAsItHappensNotAtTheNextPoll) {
  // Each of this clock's waits lasts half a minute unless the Engine's end ends it.
  test::VirtualClock slow{30s};
  auto& engine = use_engine(R"([{"reply":"healthy","exit_code":99,"exit_after_ms":100},{"reply":"healthy"}])");
  CapturedLog log;
  spawn_managed_engine(context(slow), state);
  MonitorThread monitor(context(slow), state);

  ASSERT_TRUE(log.wait_for_prefix("[shell] exit 99 -> restart engine", 10s));
  EXPECT_EQ(slow.sleep_count(), 0u) << "the monitor waited out its time before it acted";
  EXPECT_GE(slow.wake_count(), 1u);
  EXPECT_TRUE(engine.wait_for("ready", 2));
  // The new Engine's end wakes the monitor to see the flag.
  state.shutting_down = true;
  stop_engine(context(slow), state);
}

TEST_F(Lifecycle, ExitSeenAsTheUserQuitsIsNotActedOn) {
  auto& engine = use_engine(R"([{"reply":"none","exit_code":99,"exit_after_ms":50},{"reply":"none"}])");
  // The user quits at the very moment the monitor reports the exit.
  CapturedLog log([this](const std::string& line) {
    // This sets the flag between the report of the exit and the action on it, the gap in which the
    // monitor must look at the flag again.
    if (line.starts_with("[shell] engine exited")) state.shutting_down = true;
  });
  spawn_managed_engine(context(), state);
  MonitorThread monitor(context(), state);

  // Nothing else in the test body sets the flag before this, so the return proves that the
  // callback ran. Once the monitor has returned, the counts below are final.
  ASSERT_TRUE(wait_until([&] { return monitor.returned(); }));
  EXPECT_EQ(log.count("[shell] engine exited code=99"), 1u);
  EXPECT_EQ(log.count("[shell] exit 99 -> restart engine"), 0u);
  EXPECT_EQ(engine.events("start").size(), 1u);
}

TEST_F(Lifecycle, StopKillsTheWholeTreeOfTheManagedChild) {
  auto& engine = use_engine(R"([{"reply":"healthy","grandchild":true}])");
  spawn_managed_engine(context(), state);
  ASSERT_TRUE(engine.wait_for("ready", 1));
  const auto ready = engine.events("ready").front();
  // The check also guards the dereference of `ready.grandchild` further down.
  ASSERT_TRUE(ready.grandchild);
  // Created only after the launch, so that the spawn line is not in it and the stop's line can be
  // compared as the whole log.
  CapturedLog log;

  stop_engine(context(), state);

  EXPECT_EQ(log.lines(), std::vector<std::string>{"[svc] stop: kill 托管引擎进程树 pid=" + std::to_string(ready.pid)});
  EXPECT_FALSE(state.child_pid());
  EXPECT_FALSE(test::process_alive(*ready.grandchild));
  // Released after the kill, the child is reaped: not even a zombie remains.
  EXPECT_TRUE(wait_until([&] { return !test::process_exists(ready.pid); }));
  EXPECT_FALSE(port_in_use(port()));
}

TEST_F(Lifecycle, StopWithoutChildKillsThePortOwner) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  // Started directly and not through spawn_managed_engine, so the slot in `state` stays empty and
  // the stop has only the port to go by.
  auto outsider = platform::spawn_process(
      {.program = "node", .arguments = {"orvane-engine.mjs"}, .working_directory = engine.dir()});
  ASSERT_TRUE(outsider);
  // The Engine must be listening before the stop, or the port would have no owner to find.
  ASSERT_TRUE(engine.wait_for("ready", 1));
  CapturedLog log;

  stop_engine(context(), state);

  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"[svc] stop: kill 复用引擎(按端口) pid=" + std::to_string(outsider->pid())});
  // The process is still the test's own child, so its end is read through this handle; the wait
  // allows for the moment between the kill and the exit.
  EXPECT_TRUE(wait_until([&] { return outsider->try_exit_code().has_value(); }));
  EXPECT_FALSE(port_in_use(port()));
}

TEST_F(Lifecycle, StopWithNothingRunning) {
  CapturedLog log;
  stop_engine(context(), state);
  // With no child in the slot and no owner on the port, the stop still logs one line, so the
  // user's command leaves a trace.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[svc] stop: 未发现运行中的引擎"});
}

TEST_F(Lifecycle, NoSecondLaunchWhileTheChildRuns) {
  // Launched while the first is still starting, a second Engine would lose
  // the port to it and end, and the slot would watch the one that lost.
  auto& engine = use_engine(R"([{"reply":"healthy","listen_after_ms":500}])");
  CapturedLog log;
  spawn_managed_engine(context(), state);
  // The port stays closed for the first 500 ms, so at this point only the child in the slot can
  // show that an Engine is already on its way.
  spawn_managed_engine(context(), state);
  ASSERT_TRUE(engine.wait_for("ready", 1));

  EXPECT_EQ(log.count_prefix("[shell] engine spawned"), 1u);
  EXPECT_EQ(engine.events("start").size(), 1u);
  EXPECT_EQ(state.child_pid(), engine.events("ready")[0].pid);
}

TEST_F(Lifecycle, ALaunchReplacesAChildThatHasEnded) {
  // The first Engine ends at once with code 1. No monitor runs in this test, so the slot still
  // holds the ended child when the next launch comes.
  auto& engine = use_engine(R"([{"reply":"none","exit_code":1},{"reply":"healthy"}])");
  spawn_managed_engine(context(), state);
  // The Engine writes this event itself, while it is still running, which is why a further wait
  // for its real end follows.
  ASSERT_TRUE(engine.wait_for("exit", 1));
  const auto first = engine.launch_pid(0);
  // A zombie leader whose other threads still exit cannot be reaped yet, and still counts as running.
  const auto threads_left = [first] {
    std::error_code gone;
    // When the process is gone, the error code keeps this from throwing and the iterator equals
    // the end, so the count is 0.
    const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(first) + "/task", gone);
    return std::distance(tasks, std::filesystem::directory_iterator());
  };
  // A leader with two other threads counts 3 and the wait goes on; alone it counts 1, and already
  // reaped 0, and either lets the test continue.
  ASSERT_TRUE(wait_until([&] { return !test::process_alive(first) && threads_left() <= 1; }));

  spawn_managed_engine(context(), state);

  ASSERT_TRUE(engine.wait_for("ready", 2));
  EXPECT_EQ(state.child_pid(), engine.launch_pid(1));
}

TEST_F(Lifecycle, ConcurrentLaunchesStartOneEngine) {
  // The monitor's relaunch after exit 99 and a start command may meet.
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  CapturedLog log;
  std::vector<std::thread> launchers;
  // Eight launches race for one slot. Whichever wins, the others must find its child there and
  // start nothing, so the check and the store have to be one step.
  for (int i = 0; i < 8; ++i) launchers.emplace_back([&] { spawn_managed_engine(context(), state); });
  // Joined before the counting, so that no late launch can add a spawn line after the check.
  for (auto& launcher : launchers) launcher.join();

  ASSERT_TRUE(engine.wait_for("ready", 1));
  EXPECT_EQ(log.count_prefix("[shell] engine spawned"), 1u);
  EXPECT_EQ(state.child_pid(), engine.launch_pid(0));
}

TEST_F(Lifecycle, StopEndsAnOrphanThatHoldsThePort) {
  // The orphan left the Engine's tree but not its session.
  auto& engine = use_engine(R"([{"reply":"none","orphan_listener":true}])");
  spawn_managed_engine(context(), state);
  ASSERT_TRUE(engine.wait_for("orphan_ready", 1));
  const auto orphan = engine.events("orphan_ready")[0].pid;
  // These two checks confirm the setup: the listener is no longer a child of the Engine, and it is
  // the one that holds the port. Without them the test could pass on an ordinary tree kill.
  ASSERT_NE(test::parent_of(orphan), engine.launch_pid(0));
  ASSERT_EQ(port_owner_pid(port()), orphan);
  CapturedLog log;

  stop_engine(context(), state);

  // The one line names the managed Engine, not the orphan: the orphan ends as part of stopping the
  // child.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[svc] stop: kill 托管引擎进程树 pid=" +
                                                  std::to_string(engine.launch_pid(0))});
  EXPECT_TRUE(test::has_ended(orphan));
  EXPECT_FALSE(port_in_use(port()));
}

TEST_F(Lifecycle, TheSearchIsAskedAfreshAtEveryLaunch) {
  auto& engine = use_engine(R"([{"reply":"none"}])");
  std::optional<std::filesystem::path> engine_dir;  // none at first
  auto changing = context();
  // Captured by reference, so that the assignment further down changes what the next launch finds;
  // a copy would stay empty.
  changing.search = [&engine_dir] { return PathSearchInputs{.engine_dir_variable = engine_dir}; };
  CapturedLog log;

  spawn_managed_engine(changing, state);
  // An assertion and not an expectation, because the next line reads the first element.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("[shell] engine not found")) << log.lines()[0];
  EXPECT_FALSE(state.child_pid());

  engine_dir = engine.dir();
  spawn_managed_engine(changing, state);
  ASSERT_TRUE(engine.wait_for("start", 1));
  EXPECT_EQ(state.child_pid(), engine.events("start")[0].pid);
}

TEST_F(Lifecycle, RuntimeThatIsNotAProgramFailsWithOneLine) {
  auto& engine = use_engine(R"([{"reply":"none"}])");
  auto not_a_program = context();
  not_a_program.search = [dir = engine.dir()] {
    // The runtime override names a directory. It exists, so it is not passed over as a missing
    // file, and the failure comes only when the system is asked to run it: error 13 is EACCES on
    // Linux.
    return PathSearchInputs{.engine_dir_variable = dir, .node_variable = dir};
  };
  CapturedLog log;
  spawn_managed_engine(not_a_program, state);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("[shell] engine spawn failed: ")) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("(os error 13)"), std::string::npos) << log.lines()[0];
  EXPECT_FALSE(state.child_pid());
}

// An override that cannot be used is named, with its value and the reason,
// once per launch and before the search falls back; a search that finds
// nothing says where it looked. Values are written printable, as every line is.
struct OverrideCase {
  const char* name;
  const char* engine_dir_variable;  // under the test's base directory; "" for the fixture Engine's, null for unset
  const char* node_variable;        // under the base directory; null for unset
  bool engine_beside;               // the base directory holds "engine", the fixture Engine
  std::vector<std::string> warnings;  // "{base}" stands for the base directory
  bool launched;
  // The overrides name what would work: the Engine directory variable links to
  // the fixture Engine, the runtime variable to the runtime on PATH.
  bool overrides_exist = false;
};

class UnusableOverrides : public Lifecycle, public testing::WithParamInterface<OverrideCase> {};

std::string with_base(std::string text, const std::string& base) {
  // Each round searches from the start again, so the loop ends only because a base path does not
  // itself contain the placeholder. 6 is the placeholder's length: "{base}/engine" with /tmp/x
  // becomes "/tmp/x/engine".
  for (auto at = text.find("{base}"); at != std::string::npos; at = text.find("{base}"))
    text.replace(at, 6, base);
  return text;
}

TEST_P(UnusableOverrides, EachGetsOneWarningBeforeTheFallback) {
  const auto& param = GetParam();
  auto& engine = use_engine(R"([{"reply":"none"}])");
  const test::TempDir base;
  if (param.engine_beside) std::filesystem::create_directory_symlink(engine.dir(), base.path() / "engine");
  if (param.overrides_exist && param.engine_dir_variable && *param.engine_dir_variable)
    std::filesystem::create_directory_symlink(engine.dir(), base.path() / param.engine_dir_variable);
  if (param.overrides_exist && param.node_variable)
    std::filesystem::create_symlink(platform::program_file("node").value(), base.path() / param.node_variable);
  auto overridden = context();
  overridden.search = [&] {
    PathSearchInputs inputs{.working_dir = base.path()};
    if (param.engine_dir_variable)
      inputs.engine_dir_variable = *param.engine_dir_variable ? base.path() / param.engine_dir_variable : engine.dir();
    if (param.node_variable) inputs.node_variable = base.path() / param.node_variable;
    return inputs;
  };
  CapturedLog log;

  EXPECT_EQ(spawn_managed_engine(overridden, state), param.launched);

  auto lines = log.lines();
  ASSERT_EQ(lines.size(), param.warnings.size() + 1) << testing::PrintToString(lines);
  const std::string last = lines.back();
  lines.pop_back();
  std::vector<std::string> expected;
  for (const auto& warning : param.warnings) expected.push_back(with_base(warning, base.path().string()));
  EXPECT_EQ(lines, expected);
  if (param.launched) {
    EXPECT_TRUE(last.starts_with("[shell] engine spawned pid=")) << last;
    EXPECT_TRUE(last.ends_with(" node=node dir=" + (param.engine_beside ? (base.path() / "engine").string()
                                                                        : engine.dir().string())))
        << last;
  } else {
    // The working directory's ancestors follow, up to the root.
    EXPECT_TRUE(last.starts_with(with_base("[shell] engine not found (no orvane-engine.mjs), looked in: "
                                           "ORVANE_ENGINE_DIR={base}/missing, {base}/engine, {base}/resources/engine, ",
                                           base.path().string())))
        << last;
  }
}

const char* const DIR_WARNING =
    "[shell] ORVANE_ENGINE_DIR={base}/{dir} ignored: {reason}, searching beside the program and "
    "the working directory";
const char* const NODE_WARNING =
    "[shell] ORVANE_NODE={base}/missing-node ignored: no such file, using the bundled or the system runtime";
const char* const NODE_NOT_UNICODE_WARNING =
    R"([shell] ORVANE_NODE={base}/node\xFF ignored: not valid Unicode, using the bundled or the system runtime)";

std::string dir_warning(const std::string& dir, const std::string& reason = "no orvane-engine.mjs there") {
  std::string text = DIR_WARNING;
  text.replace(text.find("{dir}"), std::string_view("{dir}").size(), dir);
  text.replace(text.find("{reason}"), std::string_view("{reason}").size(), reason);
  return text;
}

// The value that once printed a line of its own, looking like a launch.
const char* const FORGING_DIR = "missing\n[shell] engine spawned pid=1 node=node dir=/fake";
const char* const FORGING_DIR_SHOWN = R"(missing\x0A[shell] engine spawned pid=1 node=node dir=/fake)";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableOverrides,
    testing::Values(
        OverrideCase{"engine_dir_missing", "missing", nullptr, true, {dir_warning("missing")}, true},
        OverrideCase{"engine_dir_without_engine", ".", nullptr, true, {dir_warning(".")}, true},
        OverrideCase{"node_missing", "", "missing-node", false, {NODE_WARNING}, true},
        OverrideCase{"both", "missing", "missing-node", true, {dir_warning("missing"), NODE_WARNING}, true},
        OverrideCase{"nothing_found", "missing", nullptr, false, {dir_warning("missing")}, false},
        OverrideCase{"engine_dir_with_a_line_break", FORGING_DIR, nullptr, true, {dir_warning(FORGING_DIR_SHOWN)}, true},
        OverrideCase{"engine_dir_not_utf8", "engine\xFF", nullptr, true,
                     {dir_warning(R"(engine\xFF)", "not valid Unicode")}, true, true},
        OverrideCase{"node_not_utf8", "", "node\xFF", false, {NODE_NOT_UNICODE_WARNING}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
