// Start, stop and restart against real processes on a port of the test's own,
// with the in-memory desktop and the waits in virtual time.
#include "shell/service_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "desktop/memory/memory_app.h"
#include "engine/engine_process.h"
#include "shell/service_status.h"
#include "shell/shell_config.h"
#include "support/capture_log.h"
#include "support/loopback_server.h"
#include "support/memory_shell_fixture.h"
#include "support/reserved_port.h"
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
using test::wait_until;

class ServiceCommands : public test::StartedTrayFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartedTrayFixture::SetUp());
    app->state().manage(state);
  }

  std::size_t count(std::chrono::milliseconds pause) const { return count(clock, pause); }
  static std::size_t count(const test::VirtualClock& clock, std::chrono::milliseconds pause) {
    const auto sleeps = clock.sleeps();
    return std::count(sleeps.begin(), sleeps.end(), pause);
  }
};

TEST_F(ServiceCommands, StartWhileHealthyLaunchesNothing) {
  LoopbackServer healthy(test::reply_healthy, AF_INET, port());
  CapturedLog log;

  start_worker(app, context(), *state);

  EXPECT_EQ(log.lines(), std::vector<std::string>{"[svc] start: 引擎已在运行且健康，跳过"});
  EXPECT_EQ(count(500ms), 0u) << "the port wait ends at its first probe";
  EXPECT_EQ(requests(), (std::vector<Request>{SET_RUNNING, RELOAD}));
}

TEST_F(ServiceCommands, StartCleansUpAPortHolderThatDoesNotAnswer) {
  auto& engine = use_engine(R"([{"reply":"silent"},{"reply":"healthy"}])");
  auto holder = platform::spawn_process(
      {.program = "node", .arguments = {"orvane-engine.mjs"}, .working_directory = engine.dir()});
  ASSERT_TRUE(holder);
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
  EXPECT_EQ(count(1000ms), 0u);
  EXPECT_TRUE(state->child_pid());
  EXPECT_EQ(requests(), (std::vector<Request>{SET_RUNNING, RELOAD}));
}

TEST_F(ServiceCommands, AnEngineThatNeverListensIsWaitedFor40ProbesAndStillReloaded) {
  use_engine(R"([{"reply":"none"}])");
  test::VirtualClock instant{1ms};  // twenty seconds of probing in virtual time
  CapturedLog log;

  start_worker(app, context(instant), *state);

  EXPECT_EQ(count(instant, 500ms), 40u);
  EXPECT_EQ(log.lines().back(), "[svc] start: 已拉起引擎");
  EXPECT_EQ(requests(), (std::vector<Request>{SET_STOPPED, RELOAD}));
}

// A launch that fails is reported as failed, and nothing waits for a port
// that no Engine will open: the tooltip and the reload follow at once.
struct FailedLaunch {
  const char* name;
  bool engine_dir_found;  // else the runtime is the Engine directory, which is no program
};

class StartWithAFailedLaunch : public ServiceCommands, public testing::WithParamInterface<FailedLaunch> {};

TEST_P(StartWithAFailedLaunch, SaysSoAndSkipsThePortWait) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  test::VirtualClock instant{1ms};
  auto failing = context(instant);
  failing.search = [dir = engine.dir(), found = GetParam().engine_dir_found] {
    if (!found) return PathSearchInputs{};
    return PathSearchInputs{.engine_dir_variable = dir, .node_variable = dir};
  };
  CapturedLog log;

  start_worker(app, failing, *state);

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].starts_with("[shell] engine spawn failed: "), GetParam().engine_dir_found) << lines[0];
  EXPECT_EQ(lines[0].starts_with("[shell] engine not found"), !GetParam().engine_dir_found) << lines[0];
  EXPECT_EQ(lines[1], START_FAILED_LINE);
  EXPECT_EQ(count(instant, 500ms), 0u) << "waited for the port";
  EXPECT_EQ(engine.events("start").size(), 0u);
  EXPECT_EQ(requests(), (std::vector<Request>{SET_STOPPED, RELOAD}));
}

INSTANTIATE_TEST_SUITE_P(Causes, StartWithAFailedLaunch,
                         testing::Values(FailedLaunch{"no_engine_directory", false},
                                         FailedLaunch{"runtime_not_a_program", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceCommands, StopKillsTheEngineAndReportsStoppedWithoutReload) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  spawn_managed_engine(context(), *state);
  ASSERT_TRUE(engine.wait_for("ready", 1));
  CapturedLog log;

  stop_worker(app, context(), *state);

  EXPECT_EQ(log.lines(), std::vector<std::string>{"[svc] stop: kill 托管引擎进程树 pid=" +
                                                  std::to_string(engine.events("ready")[0].pid)});
  EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::milliseconds>{600ms});
  EXPECT_EQ(requests(), std::vector<Request>{SET_STOPPED});
}

TEST_F(ServiceCommands, StopReportsRunningWhileSomethingStillHoldsThePort) {
  // The holder is this test process, which a stop never kills.
  LoopbackServer silent([](int) {}, AF_INET, port());
  CapturedLog log;

  stop_worker(app, context(), *state);

  EXPECT_EQ(requests(), std::vector<Request>{SET_RUNNING});
}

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
  EXPECT_EQ(clock.sleeps().front(), 1200ms);
  EXPECT_EQ(state->child_pid(), new_pid);
  EXPECT_EQ(requests(), (std::vector<Request>{SET_RUNNING, RELOAD}));
}

struct TooltipCase {
  const char* name;
  std::optional<LoopbackServer::Behaviour> listener;
  const char* tooltip;
};

class TooltipRule : public ServiceCommands, public testing::WithParamInterface<TooltipCase> {};

TEST_P(TooltipRule, FollowsTheProbes) {
  std::optional<LoopbackServer> listener;
  if (GetParam().listener) listener.emplace(*GetParam().listener, AF_INET, port());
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

TEST(TooltipWithoutTray, ProbesNothing) {
  LoopbackServer listener([](int) {});
  const auto app = std::make_shared<MemoryApp>(ShellConfig{});
  update_tray_tooltip(
      app, {.port = listener.port(), .search = [] { return PathSearchInputs{}; }, .clock = platform::clock()});
  EXPECT_EQ(listener.accepted(), 0u);
  EXPECT_TRUE(app->journal().requests().empty());
}

TEST_F(ServiceCommands, CommandsRunSideBySide) {
  // The stop worker is held in its pause until the start worker has finished
  // its launch: were commands serialised, this could never happen.
  use_engine(R"([{"reply":"healthy"}])");
  std::mutex mutex;
  std::condition_variable launched;
  bool start_done = false;
  CapturedLog log([&](const std::string& line) {
    if (line != "[svc] start: 已拉起引擎") return;
    std::lock_guard lock(mutex);
    start_done = true;
    launched.notify_all();
  });
  clock.on_sleep([&](std::chrono::milliseconds pause) {
    if (pause != 600ms) return;
    std::unique_lock lock(mutex);
    launched.wait_for(lock, 10s, [&] { return start_done; });
  });

  run_service_command(app, context(), ServiceCommand::stop);
  ASSERT_TRUE(log.wait_for_prefix("[svc] stop: 未发现运行中的引擎", 10s));
  run_service_command(app, context(), ServiceCommand::start);

  EXPECT_TRUE(app->journal().wait_for([](const Request& r) { return r == RELOAD; }, 10s));
  EXPECT_TRUE(app->journal().wait_for([](const Request& r) { return r.action == "set_tooltip"; }, 10s));
  EXPECT_TRUE(wait_until([&] { return state.use_count() == 2; })) << "both workers ended";
  EXPECT_EQ(log.count("[svc] stop: 未发现运行中的引擎"), 1u);
  clock.on_sleep({});
}

TEST(ServiceCommandWithoutState, DoesNothing) {
  const test::ReservedPort port;
  const auto app = std::make_shared<MemoryApp>(ShellConfig{});
  CapturedLog log;
  run_service_command(app,
                      {.port = port.port(), .search = [] { return PathSearchInputs{}; }, .clock = platform::clock()},
                      ServiceCommand::stop);
  EXPECT_EQ(app.use_count(), 1) << "no worker holds the application";
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace orvane
