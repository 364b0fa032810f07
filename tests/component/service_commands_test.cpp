// Start, stop and restart against real processes on a port of the test's own,
// with the in-memory desktop and the waits in virtual time.
#include "shell/service_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/memory/memory_app.h"
#include "engine/engine_paths.h"
#include "engine/engine_process.h"
#include "engine/probes.h"
#include "shell/service_status.h"
#include "shell/tray_icon.h"
#include "shell/shell_config.h"
#include "support/capture_log.h"
#include "support/loopback_server.h"
#include "support/memory_shell_fixture.h"
#include "support/reserved_port.h"
#include "support/runtime_copy.h"
#include "support/virtual_clock.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using desktop::memory::MemoryApp;
using desktop::memory::Request;
using test::CapturedLog;
using test::LoopbackServer;
using test::RELOAD;
using test::SET_RUNNING;
using test::SET_STOPPED;
using test::SHOW_DOWN;
using test::wait_until;

// Fixture for the command tests. It puts the engine state under the application's management and
// counts pauses by their length, which is how the tests tell the waits apart: 500ms between port
// probes, 600ms in a stop, 1000ms after a clean-up and 1200ms in a restart.
class ServiceCommands : public test::StartedTrayFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartedTrayFixture::SetUp());
    // The workers are handed the state directly, but run_service_command takes no state argument
    // and does nothing when the application manages none. This also sets the idle reference count
    // to two, the fixture's and the application's, which the queue tests wait for.
    app->state().manage(state);
  }

  std::size_t count(std::chrono::milliseconds pause) const { return count(clock, pause); }
  static std::size_t count(const test::VirtualClock& clock, std::chrono::milliseconds pause) {
    const auto sleeps = clock.sleeps();
    return std::count(sleeps.begin(), sleeps.end(), pause);
  }
};

TEST_F(ServiceCommands, StartWhileHealthyLaunchesNothing) {
  LoopbackServer healthy(test::reply_healthy, test::LoopbackFamily::ipv4, port());
  CapturedLog log;

  start_worker(app, context(), *state);

  EXPECT_EQ(log.lines(), std::vector<std::string>{"[svc] start: 引擎已在运行且健康，跳过"});
  EXPECT_EQ(count(500ms), 0u) << "the port wait ends at its first probe";
  // A skipped launch still ends with the tooltip and the reload, so the tray and the window catch
  // up with an engine that was already there.
  EXPECT_EQ(requests(), (std::vector<Request>{SET_RUNNING, RELOAD}));
}

// The scripted replies go to launches in order: the holder started here takes the silent one, and
// the launch made by the start takes the healthy one.
TEST_F(ServiceCommands, StartCleansUpAPortHolderThatDoesNotAnswer) {
  auto& engine = use_engine(R"([{"reply":"silent"},{"reply":"healthy"}])");
  // The script name and the working directory make this process pass for our Engine, so the start
  // may kill it. A holder that differs in either is spared, as the ForeignPortHolder cases show.
  auto holder = platform::spawn_process(
      {.program = "node", .arguments = {"orvane-engine.mjs"}, .working_directory = engine.dir()});
  ASSERT_TRUE(holder);
  // The holder must be ready before the start looks at the port, or the start would find it free
  // and launch without any clean-up.
  ASSERT_TRUE(engine.wait_for("ready", 1));
  CapturedLog log;

  start_worker(app, context(), *state);

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[svc] start: 端口 " + std::to_string(port()) + " 被 pid=" + std::to_string(holder->pid()) +
                          " 占用但不健康，先清理");
  EXPECT_TRUE(lines[1].starts_with("[shell] engine spawned pid=")) << lines[1];
  EXPECT_EQ(lines[2], "[svc] start: 已拉起引擎");
  EXPECT_EQ(count(1000ms), 1u);
  // The holder's exit is polled for, since it may show on this handle a little after the kill.
  EXPECT_TRUE(wait_until([&] { return holder->try_exit_code().has_value(); }));
  EXPECT_EQ(requests(), (std::vector<Request>{SET_RUNNING, RELOAD}));
}

TEST_F(ServiceCommands, StartWithThePortFreeLaunchesAtOnce) {
  use_engine(R"([{"reply":"healthy"}])");
  CapturedLog log;

  start_worker(app, context(), *state);

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[shell] engine spawned pid="));
  EXPECT_EQ(lines[1], "[svc] start: 已拉起引擎");
  // The 1000ms pause belongs to the clean-up alone; with nothing to clean up, the launch follows
  // directly.
  EXPECT_EQ(count(1000ms), 0u);
  EXPECT_TRUE(state->child_pid());
  EXPECT_EQ(requests(), (std::vector<Request>{SET_RUNNING, RELOAD}));
}

TEST_F(ServiceCommands, AnEngineThatNeverListensIsWaitedFor40ProbesAndStillReloaded) {
  use_engine(R"([{"reply":"none"}])");
  test::VirtualClock instant{1ms};  // twenty seconds of probing in virtual time
  CapturedLog log;

  start_worker(app, context(instant), *state);

  // The port wait gives up after 40 pauses of 500ms, which is 20 seconds of virtual time.
  EXPECT_EQ(count(instant, 500ms), 40u);
  // This line reports that the launch succeeded, not that the engine listens, so it appears here
  // although the port never opens.
  EXPECT_EQ(log.lines().back(), "[svc] start: 已拉起引擎");
  // The tooltip follows the port, which nobody holds, while the reload is sent whether or not the
  // wait succeeded.
  EXPECT_EQ(requests(), (std::vector<Request>{SET_STOPPED, RELOAD}));
}

// A launch that fails is reported as failed, and nothing waits for a port
// that no Engine will open: the tooltip and the reload follow at once.
struct FailedLaunch {
  // Becomes the suffix of the generated test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  bool engine_dir_found;  // else the runtime is the Engine directory, which is no program
};

class StartWithAFailedLaunch : public ServiceCommands, public testing::WithParamInterface<FailedLaunch> {};

// Two causes lead to the same end. Empty search inputs find no engine at all, while a directory
// given as the runtime is found but cannot be executed.
TEST_P(StartWithAFailedLaunch, SaysSoAndSkipsThePortWait) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  test::VirtualClock instant{1ms};
  auto failing = context(instant);
  // The lambda captures copies, so the search does not depend on the lifetime of anything in the
  // test.
  failing.search = [dir = engine.dir(), found = GetParam().engine_dir_found] {
    if (!found) return PathSearchInputs{};
    return PathSearchInputs{.engine_dir_variable = dir, .node_variable = dir};
  };
  CapturedLog log;

  start_worker(app, failing, *state);

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  // Comparing with the parameter checks both directions: each cause must log its own line and must
  // not log the other's.
  EXPECT_EQ(lines[0].starts_with("[shell] engine spawn failed: "), GetParam().engine_dir_found) << lines[0];
  EXPECT_EQ(lines[0].starts_with("[shell] engine not found"), !GetParam().engine_dir_found) << lines[0];
  EXPECT_EQ(lines[1], START_FAILED_LINE);
  EXPECT_EQ(count(instant, 500ms), 0u) << "waited for the port";
  // The fixture script records its launches, so an empty list shows that no engine process ran,
  // whatever the log says.
  EXPECT_EQ(engine.events("start").size(), 0u);
  EXPECT_EQ(requests(), (std::vector<Request>{SET_STOPPED, RELOAD}));
}

INSTANTIATE_TEST_SUITE_P(Causes, StartWithAFailedLaunch,
                         testing::Values(FailedLaunch{"no_engine_directory", false},
                                         FailedLaunch{"runtime_not_a_program", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceCommands, StopKillsTheEngineAndReportsStoppedOnTheTrayAndInTheWindow) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  // The launch comes before the log capture, so its spawn line is not among the lines compared
  // below.
  spawn_managed_engine(context(), *state);
  // The expected pid below is read from this event, so it must have arrived before the stop ends
  // the process.
  ASSERT_TRUE(engine.wait_for("ready", 1));
  CapturedLog log;

  stop_worker(app, context(), *state);

  EXPECT_EQ(log.lines(), std::vector<std::string>{"[svc] stop: kill 托管引擎进程树 pid=" +
                                                  std::to_string(engine.events("ready")[0].pid)});
  // The whole list is compared: a stop pauses once and does not go on to probe the port at
  // intervals as a start does.
  EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::milliseconds>{600ms});
  EXPECT_EQ(requests(), (std::vector<Request>{SET_STOPPED, SHOW_DOWN}));
}

TEST_F(ServiceCommands, StopReportsRunningWhileSomethingStillHoldsThePort) {
  // The holder is this test process, which a stop never kills.
  LoopbackServer silent([](int) {}, test::LoopbackFamily::ipv4, port());
  CapturedLog log;

  stop_worker(app, context(), *state);

  // The window shows whatever answers there.
  EXPECT_EQ(requests(), std::vector<Request>{SET_RUNNING});
}

// A restart logs the stop's line and then the start's two, but reports to the tray and the window
// once, at the end.
TEST_F(ServiceCommands, RestartStopsPausesAndStartsANewEngine) {
  auto& engine = use_engine(R"([{"reply":"healthy"},{"reply":"healthy"}])");
  spawn_managed_engine(context(), *state);
  ASSERT_TRUE(engine.wait_for("ready", 1));
  const auto old_pid = engine.events("ready")[0].pid;
  CapturedLog log;

  restart_worker(app, context(), *state);

  ASSERT_TRUE(engine.wait_for("ready", 2));
  const auto new_pid = engine.events("ready")[1].pid;
  EXPECT_NE(new_pid, old_pid);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[svc] stop: kill 托管引擎进程树 pid=" + std::to_string(old_pid));
  EXPECT_TRUE(lines[1].starts_with("[shell] engine spawned pid=" + std::to_string(new_pid)));
  EXPECT_EQ(lines[2], "[svc] start: 已拉起引擎");
  // The restart's own pause takes the place of the stop's 600ms. Only the first sleep is fixed,
  // because the port wait may add 500ms pauses that depend on how fast the new engine opens its
  // port.
  EXPECT_EQ(clock.sleeps().front(), 1200ms);
  EXPECT_EQ(state->child_pid(), new_pid);
  // No stopped tooltip and no down page appear in between, so the window does not flash a stopped
  // state during a restart.
  EXPECT_EQ(requests(), (std::vector<Request>{SET_RUNNING, RELOAD}));
}

struct TooltipCase {
  const char* name;
  // Empty means that nothing listens on the port.
  std::optional<LoopbackServer::Behaviour> listener;
  const char* tooltip;
};

class TooltipRule : public ServiceCommands, public testing::WithParamInterface<TooltipCase> {};

// The tooltip says running as soon as something listens. Silence and a 503 both count, so health
// does not decide it.
TEST_P(TooltipRule, FollowsTheProbes) {
  std::optional<LoopbackServer> listener;
  if (GetParam().listener) listener.emplace(*GetParam().listener, test::LoopbackFamily::ipv4, port());
  update_tray_tooltip(app, context());
  EXPECT_EQ(requests(), (std::vector<Request>{{TRAY_ICON_ID, "set_tooltip", GetParam().tooltip}}));
}

INSTANTIATE_TEST_SUITE_P(States, TooltipRule,
                         testing::Values(TooltipCase{"healthy", test::reply_healthy, TOOLTIP_RUNNING},
                                         TooltipCase{"listening_but_silent", [](int) {}, TOOLTIP_RUNNING},
                                         TooltipCase{"answering_503",
                                                     [](int s) {
                                                       test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\n\r\n");
                                                     },
                                                     TOOLTIP_RUNNING},
                                         TooltipCase{"nothing_listening", std::nullopt, TOOLTIP_STOPPED}),
                         [](const auto& info) { return std::string(info.param.name); });

// The application has no tray here, and the update must return before it probes. The listener is
// there to make a probe visible: any connection would raise its accepted count.
TEST(TooltipWithoutTray, ProbesNothing) {
  LoopbackServer listener([](int) {});
  const auto app = std::make_shared<MemoryApp>(ShellConfig{});
  update_tray_tooltip(
      app, {.port = listener.port(), .search = [] { return PathSearchInputs{}; }, .clock = platform::clock()});
  EXPECT_EQ(listener.accepted(), 0u);
  EXPECT_TRUE(app->journal().requests().empty());
}

// One stop, twenty starts and twenty restarts are asked for, and three commands run: the stop, one
// start and one restart.
TEST_F(ServiceCommands, CommandsRunOneAfterAnotherAndRepeatsThatWaitRunOnce) {
  // The stop is held in its pause while a burst of choices comes in: they all
  // wait, and each run of repeats runs once after it, in the order chosen.
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  // The hook runs on the thread that sleeps, so blocking here holds the stop in its 600ms pause
  // while the test thread goes on. Other pauses pass through. The ten second limit lets the worker
  // end even if the release never comes.
  clock.on_sleep([&](std::chrono::milliseconds pause) {
    if (pause != 600ms) return;
    std::unique_lock lock(mutex);
    released.wait_for(lock, 10s, [&] { return release; });
  });
  CapturedLog log;

  run_service_command(app, context(), ServiceCommand::stop);
  // Waiting for the stop's line makes sure that it is already running when the burst arrives, and
  // not itself still waiting in the queue.
  ASSERT_TRUE(log.wait_for_prefix("[svc] stop: 未发现运行中的引擎", 10s));
  for (const auto command : {ServiceCommand::start, ServiceCommand::restart}) {
    for (int burst = 0; burst < 20; ++burst) run_service_command(app, context(), command);
  }
  EXPECT_EQ(log.lines().size(), 1u) << "a command ran beside the held stop";
  {
    // The flag is set under the mutex, so the hook cannot check it and then miss the notification.
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();

  // Commands keep their own references to the state while they wait or run. A count of two, the
  // fixture's and the application's, means that all of them have ended.
  ASSERT_TRUE(wait_until([&] { return state.use_count() == 2; }, 30s)) << "the commands never ended";
  ASSERT_TRUE(engine.wait_for("ready", 2));
  const auto ready = engine.events("ready");
  const auto lines = log.lines();
  // One line comes from the stop, two from the start (spawned, started) and three from the restart
  // (kill, spawned, started).
  ASSERT_EQ(lines.size(), 6u) << testing::PrintToString(lines);
  EXPECT_TRUE(lines[1].starts_with("[shell] engine spawned pid=" + std::to_string(ready[0].pid))) << lines[1];
  EXPECT_EQ(lines[2], "[svc] start: 已拉起引擎");
  EXPECT_EQ(lines[3], "[svc] stop: kill 托管引擎进程树 pid=" + std::to_string(ready[0].pid));
  EXPECT_TRUE(lines[4].starts_with("[shell] engine spawned pid=" + std::to_string(ready[1].pid))) << lines[4];
  EXPECT_EQ(lines[5], "[svc] start: 已拉起引擎");
  EXPECT_EQ(state->child_pid(), ready[1].pid) << "the Engine that serves is the one watched";
  EXPECT_EQ(port_owner_pid(port()), ready[1].pid);
  // The pairs follow the order of the choices: the stop's, then the start's, then the restart's.
  EXPECT_EQ(requests(), (std::vector<Request>{SET_STOPPED, SHOW_DOWN, SET_RUNNING, RELOAD, SET_RUNNING, RELOAD}));
  // The hook refers to locals of this test, while the clock belongs to the fixture and outlives
  // them, so the hook is removed first.
  clock.on_sleep({});
}

// Clicks in quick succession while a command runs: the service ends in the
// state of the last one.
struct ClickBurst {
  const char* name;
  std::vector<ServiceCommand> clicks;
  bool ends_running;
};

class ClickBursts : public ServiceCommands, public testing::WithParamInterface<ClickBurst> {};

// The test fixes the end state and not which of the middle clicks ran, since repeats and overtaken
// commands may be dropped. For restart, stop, start, stop the port must end unhealthy and the last
// request must be the down page.
TEST_P(ClickBursts, TheLastClickWins) {
  use_engine(R"([{"reply":"healthy"}])");
  ASSERT_TRUE(spawn_managed_engine(context(), *state));
  // The clicks start from an engine that answers, so a final stop has something to end.
  ASSERT_TRUE(wait_until([&] { return engine_healthy(port()); }));
  CapturedLog log;
  for (const auto command : GetParam().clicks) run_service_command(app, context(), command);

  ASSERT_TRUE(wait_until([&] { return state.use_count() == 2; }, 60s)) << "the commands never ended";
  EXPECT_EQ(engine_healthy(port()), GetParam().ends_running) << testing::PrintToString(log.lines());
  EXPECT_EQ(requests().back(), GetParam().ends_running ? RELOAD : SHOW_DOWN);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, ClickBursts,
    testing::Values(ClickBurst{"restart_stop_start_stop",
                               {ServiceCommand::restart, ServiceCommand::stop, ServiceCommand::start,
                                ServiceCommand::stop},
                               false},
                    ClickBurst{"stop_start_stop_start",
                               {ServiceCommand::stop, ServiceCommand::start, ServiceCommand::stop,
                                ServiceCommand::start},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a port holder runs: in the Engine directory, or in another
// directory with a fixture Engine of its own.
enum class Place { engine_dir, elsewhere };

// Programs that may hold the Engine port and are not our Engine.
struct ForeignHolder {
  const char* name;
  const char* program;                 // "python3"; "node", found as the launch finds it; or COPIED_RUNTIME
  std::vector<std::string> arguments;  // PORT_ARGUMENT stands for the test's port
  Place place;
  bool moves_out_of_sight = false;  // into a working directory that cannot be read, once it listens
};

using test::COPIED_RUNTIME;
// The parameters are built before a test has its port, so start_holder swaps this mark for the
// real number.
constexpr const char* PORT_ARGUMENT = "{port}";

// Starts a process that resembles our Engine in part and has it listen on the Engine port before
// each test. The commands must leave it alone, so afterwards the fixture has to end it itself.
class ForeignPortHolder : public ServiceCommands, public testing::WithParamInterface<ForeignHolder> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServiceCommands::SetUp());
    // Launch 0 is a holder that runs in the Engine directory; a launch of ours would be the next.
    auto& engine = use_engine(R"([{"reply":"silent"},{"reply":"healthy"}])");
    // The copy behaves just like the Engine's script, so its file name in the arguments is the one
    // thing that gives it away.
    std::filesystem::copy_file(engine.dir() / ENGINE_SCRIPT, engine.dir() / "other-server.mjs");
    // This second engine directory shares the test's port, so the holder listens on the same port
    // wherever it runs. It must exist before start_holder, which takes both the directory and the
    // program's path from it.
    elsewhere.emplace(
        GetParam().moves_out_of_sight ? R"([{"reply":"silent","unreadable_cwd":true}])" : R"([{"reply":"silent"}])",
        std::nullopt, port());
    holder = start_holder(engine.dir());
    ASSERT_TRUE(holder);
    // A command run before the holder owns the port would find it free, and the test would prove
    // nothing about sparing it.
    ASSERT_TRUE(wait_until([&] { return port_owner_pid(port()) == holder->pid(); }));
    if (GetParam().moves_out_of_sight) {
      // The holder leaves its readable directory after it has begun to listen, so owning the port
      // is not enough: the check must meet it with the directory already out of sight.
      ASSERT_TRUE(elsewhere->wait_for("moved", 1));
    }
  }

  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so there may be no holder to
    // end.
    if (holder) platform::kill_process_tree(holder->pid());
    ServiceCommands::TearDown();
  }

  std::optional<platform::ChildProcess> start_holder(const std::filesystem::path& engine_dir) {
    std::vector<std::string> arguments = GetParam().arguments;
    std::ranges::replace(arguments, std::string(PORT_ARGUMENT), std::to_string(port()));
    const auto directory = GetParam().place == Place::engine_dir ? engine_dir : elsewhere->dir();
    auto started = platform::spawn_process({program(), arguments, directory});
    // A failed launch becomes an empty optional, which the assertion in SetUp turns into a test
    // failure.
    return started ? std::optional(std::move(*started)) : std::nullopt;
  }

  std::filesystem::path program() {
    return test::look_alike_program(GetParam().program, elsewhere->dir().parent_path() / "runtime copy");
  }

  // The line names the holder by pid and program.
  void expect_names_holder(const std::string& line, const std::string& prefix) {
    EXPECT_TRUE(line.starts_with(prefix + "pid=" + std::to_string(holder->pid()) + " program=")) << line;
    // The copied runtime is expected to show up as node too, just like the installed one.
    const std::string shown = GetParam().program == std::string("python3") ? "python3" : "node";
    EXPECT_NE(line.find(shown), std::string::npos) << line;
  }

  std::optional<test::FixtureEngine> elsewhere;
  std::optional<platform::ChildProcess> holder;
};

TEST_P(ForeignPortHolder, SurvivesAStop) {
  CapturedLog log;

  stop_worker(app, context(), *state);

  ASSERT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
  expect_names_holder(log.lines()[0], "[svc] stop: 端口占用者不是引擎，不 kill ");
  // No exit code means that the holder is still running; the next check adds that it still has the
  // port.
  EXPECT_FALSE(holder->try_exit_code());
  EXPECT_EQ(port_owner_pid(port()), holder->pid());
}

TEST_P(ForeignPortHolder, SurvivesAStartThatThenLaunchesNothing) {
  CapturedLog log;

  service_start(context(), *state);

  ASSERT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
  expect_names_holder(log.lines()[0], "[svc] start: 端口 " + std::to_string(port()) + " 被非引擎进程占用，不拉起引擎 ");
  EXPECT_FALSE(holder->try_exit_code());
  EXPECT_EQ(port_owner_pid(port()), holder->pid());
  // With no launch, the state must not record a child, or a later stop would take it for a managed
  // engine.
  EXPECT_FALSE(state->child_pid());
  EXPECT_EQ(count(1000ms), 0u) << "no clean-up pause";
}

// Each but the first runs the runtime, and would be taken for our Engine if
// any one thing were left unchecked: the program's file, the arguments or
// the working directory.
INSTANTIATE_TEST_SUITE_P(
    Holders, ForeignPortHolder,
    testing::Values(
        ForeignHolder{"python_http_server",
                      "python3",
                      {"-m", "http.server", PORT_ARGUMENT, "--bind", "127.0.0.1"},
                      Place::elsewhere},
        ForeignHolder{"node_in_another_directory", "node", ENGINE_ARGUMENTS, Place::elsewhere},
        ForeignHolder{"another_script_in_the_engine_dir", "node", {"other-server.mjs"}, Place::engine_dir},
        ForeignHolder{
            "a_runtime_option_before_the_script", "node", {"--no-warnings", ENGINE_SCRIPT}, Place::engine_dir},
        ForeignHolder{"a_copy_of_the_runtime_in_the_engine_dir", COPIED_RUNTIME, ENGINE_ARGUMENTS, Place::engine_dir},
        ForeignHolder{"a_working_directory_that_cannot_be_read", "node", ENGINE_ARGUMENTS, Place::elsewhere, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceCommandWithoutState, DoesNothing) {
  const test::ReservedPort port;
  const auto app = std::make_shared<MemoryApp>(ShellConfig{});
  CapturedLog log;
  run_service_command(app,
                      {.port = port.port(), .search = [] { return PathSearchInputs{}; }, .clock = platform::clock()},
                      ServiceCommand::stop);
  // A worker would hold a reference of its own, so a count of one shows that the command returned
  // without starting any.
  EXPECT_EQ(app.use_count(), 1) << "no worker holds the application";
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace orvane
