// Start-up against the in-memory desktop, with real Engines on a port of the test's own.
#include "shell/setup_shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "desktop/memory/memory_app.h"
#include "engine/engine_process.h"
#include "engine/engine_state.h"
#include "engine/monitor.h"
#include "shell/notices.h"
#include "shell/service_commands.h"
#include "shell/service_status.h"
#include "shell/tray_icon.h"
#include "support/capture_log.h"
#include "support/loopback_server.h"
#include "support/memory_shell_fixture.h"
#include "support/virtual_clock.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using desktop::memory::Request;
using test::CapturedLog;
using test::LoopbackFamily;
using test::LoopbackServer;
using test::RELOAD;
using test::SHOW_DOWN;
using test::RETRY;
using test::SET_RUNNING;
using test::SET_STOPPED;
using test::wait_until;

class SetupShell : public test::MemoryShellFixture {
 protected:
  void TearDown() override {
    // The threads that start-up began end before the next test: the monitor
    // at the quit flag, the watch after its probes. The Engine is stopped
    // only then, or a watch that has not yet seen it listen would probe on.
    const auto state = app->state().find<EngineState>();
    if (state) {
      state->shutting_down = true;
      EXPECT_TRUE(wait_until([&] { return state.use_count() <= 2; }));
    }
    EXPECT_TRUE(wait_until([&] { return app.use_count() == 1; }));
    if (state) {
      CapturedLog quiet;
      stop_engine(context(start_clock()), *state);
    }
  }

  std::shared_ptr<EngineState> start() { return start(context(start_clock())); }
  std::shared_ptr<EngineState> start(const EngineContext& context) {
    EXPECT_TRUE(app->start(hooks(context)).ok());
    return app->state().find<EngineState>();
  }
  static desktop::AppHooks hooks(const EngineContext& context) {
    return {.setup = [context](const desktop::AppHandle& app) { return setup_shell_with(app, context, ShellConfig{}); }};
  }
  // Starts with the start-up phase registered, as the Shell's run does.
  std::shared_ptr<EngineState> start_with(const std::shared_ptr<StartupPhase>& phase, const EngineContext& context) {
    EXPECT_TRUE(app->start({.setup = [context, phase](const desktop::AppHandle& app) {
                             app->state().manage(phase);
                             return setup_shell_with(app, context, ShellConfig{});
                           }})
                    .ok());
    return app->state().find<EngineState>();
  }

  // A context whose launch fails: the runtime it names is a directory.
  EngineContext failing_launch(platform::Clock& clock) {
    auto& engine = use_engine(R"([{"reply":"none"}])");
    auto failing = context(clock);
    failing.search = [dir = engine.dir()] { return PathSearchInputs{.engine_dir_variable = dir, .node_variable = dir}; };
    return failing;
  }

  // The virtual clock when the test installed one, else the system's.
  platform::Clock& start_clock() { return clock_ ? *clock_ : platform::clock(); }

  bool tooltip_set_to(const char* text) {
    return app->journal().wait_for(
        [&](const Request& r) {
          return r == Request{TRAY_ICON_ID, "set_tooltip", text};
        },
        10s);
  }

  // How many times `request` was made so far.
  long made(const Request& request) const {
    const auto requests = app->journal().requests();
    return std::count(requests.begin(), requests.end(), request);
  }

  // Waits until `request` has been made more than `before` times.
  bool made_again(const Request& request, long before, std::chrono::milliseconds deadline) {
    return wait_until([&] { return made(request) > before; }, deadline);
  }

  // How many requests had been made when each line equal to `line` was
  // written. One at a time: each captures the diagnostics for itself.
  class LineMarks {
   public:
    LineMarks(const std::shared_ptr<desktop::memory::MemoryApp>& app, std::string line)
        : log_([this, app, line = std::move(line)](const std::string& written) {
            if (written != line) return;
            const auto made = app->journal().requests().size();
            std::lock_guard lock(mutex_);
            marks_.push_back(made);
          }) {}
    // Where the `n`th such line (from 0) was written, once it was.
    std::optional<std::size_t> mark(std::size_t n) const {
      std::lock_guard lock(mutex_);
      return n < marks_.size() ? std::optional(marks_[n]) : std::nullopt;
    }
    std::size_t count() const {
      std::lock_guard lock(mutex_);
      return marks_.size();
    }
    const CapturedLog& log() const { return log_; }

   private:
    mutable std::mutex mutex_;
    std::vector<std::size_t> marks_;
    CapturedLog log_;
  };

  // Waits until the `n`th line of `marks` is written and `request` made after it.
  bool made_after_line(const LineMarks& marks, std::size_t n, const Request& request,
                       std::chrono::milliseconds deadline) {
    return wait_until(
        [&] {
          const auto mark = marks.mark(n);
          if (!mark) return false;
          const auto requests = app->journal().requests();
          return std::find(requests.begin() + static_cast<long>(std::min(*mark, requests.size())), requests.end(),
                           request) != requests.end();
        },
        deadline);
  }

  // Starts the fixture Engine as someone else would: not as the Shell's child.
  static std::uint32_t start_outsider(const test::FixtureEngine& engine, std::size_t launches) {
    auto outsider = platform::spawn_process(
        {.program = "node", .arguments = {ENGINE_SCRIPT}, .working_directory = engine.dir()});
    EXPECT_TRUE(outsider);
    EXPECT_TRUE(engine.wait_for("ready", launches));
    return outsider ? outsider->pid() : 0;  // released here: it runs on
  }

  // Emplaced by tests that run in virtual time; it outlives the threads too.
  std::optional<test::VirtualClock> clock_;
};

TEST_F(SetupShell, ReusesAListenerAndSpawnsNothing) {
  const LoopbackServer listener(test::never_answer, LoopbackFamily::ipv4, port());
  ASSERT_EQ(listener.port(), port());
  CapturedLog log;

  const auto state = start();

  ASSERT_TRUE(state);
  EXPECT_FALSE(state->child_pid());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[shell] port " + std::to_string(port()) +
                                                  " already in use, reuse running engine (no spawn)"});
  // The watch sees the port open at its first probe and asks for the Engine's page where it does not show.
  EXPECT_TRUE(app->journal().wait_for([](const Request& r) { return r == RETRY; }, 10s));
}

TEST_F(SetupShell, BuildsTheTrayLast) {
  const LoopbackServer listener(test::never_answer, LoopbackFamily::ipv4, port());
  CapturedLog log;
  start();
  const auto tray = app->tray_config(TRAY_ICON_ID);
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->tooltip, "Orvane 星禾引擎");
  EXPECT_FALSE(tray->menu_on_left_click);
  EXPECT_TRUE(app->state().find<EngineState>()) << "registered before the tray exists";
  EXPECT_TRUE(app->journal().wait_for([](const Request& r) { return r == RETRY; }, 10s));
}

TEST_F(SetupShell, ATrayThatCannotBeCreatedFailsStartUp) {
  const LoopbackServer listener(test::never_answer, LoopbackFamily::ipv4, port());
  CapturedLog log;
  app->fail_tray_creation("no notification area");
  const auto status = app->start(hooks(context(start_clock())));
  EXPECT_EQ(status.error(), "no notification area");
  // The watch is past its probe before the listener goes.
  EXPECT_TRUE(app->journal().wait_for([](const Request& r) { return r == RETRY; }, 10s));
}

TEST_F(SetupShell, LaunchesTheEngineWhenThePortIsFree) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  CapturedLog log;

  const auto state = start();

  ASSERT_TRUE(engine.wait_for("ready", 1));
  EXPECT_EQ(state->child_pid(), engine.events("ready")[0].pid);
  EXPECT_EQ(log.count_prefix("[shell] engine spawned pid="), 1u);
  EXPECT_TRUE(tooltip_set_to("Orvane 星禾引擎 · 服务运行中"));
  // A page that loaded is not loaded again; one on the failure page gets the Engine's.
  const auto requests = app->journal().requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), RELOAD), 0);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), RETRY), 1);
}

TEST_F(SetupShell, AFailedLaunchDoesNotStopStartUp) {
  auto& clock = clock_.emplace(1ms);
  const auto not_a_program = failing_launch(clock);
  CapturedLog log;

  const auto state = start(not_a_program);

  ASSERT_TRUE(state);
  EXPECT_FALSE(state->child_pid());
  EXPECT_EQ(log.count_prefix("[shell] engine spawn failed: "), 1u);
  // Sixty probes, 500 ms apart, in virtual time; no reload since the port never opened.
  const auto watch_probes = [&] {
    const auto sleeps = clock.sleeps();
    return std::count(sleeps.begin(), sleeps.end(), 500ms);
  };
  EXPECT_TRUE(wait_until([&] { return watch_probes() >= 60; }));
  EXPECT_TRUE(tooltip_set_to("Orvane 星禾引擎 · 服务已停止"));
  const auto sleeps = clock.sleeps();
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 500ms), 60);
  const auto requests = app->journal().requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), RELOAD), 0);
}

// The window's failure page says "starting" while the watch waits. A watch
// that never saw the port ends that, and has the page on screen asked for
// again, so that it says the service is not running.
TEST_F(SetupShell, AWatchThatNeverSawThePortEndsTheStartingPageWithoutAReload) {
  auto& clock = clock_.emplace(1ms);
  const auto not_a_program = failing_launch(clock);
  CapturedLog quiet;
  const auto phase = std::make_shared<StartupPhase>();

  start_with(phase, not_a_program);

  ASSERT_TRUE(tooltip_set_to(TOOLTIP_STOPPED));
  ASSERT_TRUE(wait_until([&] { return !phase->waiting(); }));
  // The engine monitor, which finds the port closed too, may have retried as well.
  EXPECT_TRUE(made_again(RETRY, 0, 10s));
  EXPECT_EQ(made(RELOAD), 0);
}

// When the launch fails nothing is starting: a failed load says at once that
// the service is not running, before the watch's first pause.
TEST_F(SetupShell, AFailedLaunchEndsTheStartingPhaseBeforeTheWatchWaits) {
  auto& clock = clock_.emplace(1ms);
  const auto not_a_program = failing_launch(clock);
  const auto phase = std::make_shared<StartupPhase>();
  // Shared with the hook, which the monitor's sleeps still call after the test's body.
  const auto waiting_at_first_pause = std::make_shared<std::atomic<int>>(-1);
  clock.on_sleep([phase, waiting_at_first_pause](std::chrono::milliseconds pause) {
    int unset = -1;
    if (pause == 500ms) waiting_at_first_pause->compare_exchange_strong(unset, phase->waiting() ? 1 : 0);
  });
  CapturedLog quiet;

  start_with(phase, not_a_program);

  ASSERT_TRUE(wait_until([&] { return *waiting_at_first_pause != -1; }));
  EXPECT_EQ(*waiting_at_first_pause, 0);
}

// An Engine that ends right after its launch, before it ever listens: the
// window says at once that the service is not running, not once the start-up
// watch gives up.
TEST_F(SetupShell, AnEngineThatEndsBeforeItListensTurnsTheStartingPageToNotRunningAtOnce) {
  auto& engine = use_engine(R"([{"reply":"none","exit_code":1}])");
  // The watch's half minute of probes takes six seconds of real time here.
  auto& clock = clock_.emplace(100ms);
  const auto phase = std::make_shared<StartupPhase>();
  CapturedLog quiet;
  start_with(phase, context(clock));
  ASSERT_TRUE(engine.wait_for("exit", 1));

  EXPECT_TRUE(app->journal().wait_for([](const Request& r) { return r == SHOW_DOWN; }, 2s));
  EXPECT_FALSE(phase->waiting()) << "the failure page still says the service is starting";
}

TEST_F(SetupShell, AWatchThatSawThePortEndsTheStartingPageAndAsksForTheEnginesPageOnce) {
  use_engine(R"([{"reply":"healthy"}])");
  const auto phase = std::make_shared<StartupPhase>();
  start_with(phase, context(start_clock()));
  ASSERT_TRUE(app->journal().wait_for([](const Request& r) { return r == RETRY; }, 10s));
  EXPECT_FALSE(phase->waiting());
  EXPECT_TRUE(tooltip_set_to(TOOLTIP_RUNNING));
  EXPECT_EQ(made(RETRY), 1);
  EXPECT_EQ(made(RELOAD), 0);
}

// What the user sees follows the Engine within about a second of a change the
// Shell can see: 1.5 s here, from the change to the tooltip request.
constexpr auto SHOWN_WITHIN = 1500ms;

TEST_F(SetupShell, AReusedEngineOfOursIsWatchedAndItsEndShown) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  const auto pid = start_outsider(engine, 1);
  const LineMarks ended(app, REUSED_ENGINE_ENDED_LINE);
  const auto state = start();
  ASSERT_TRUE(state->watching());
  // The start-up watch has seen the port open, so it ends without probing on.
  ASSERT_TRUE(app->journal().wait_for([](const Request& r) { return r == RETRY; }, 10s));

  ::kill(static_cast<pid_t>(pid), SIGKILL);

  // The start-up watch may set the tooltip too, once: only what follows the line counts.
  EXPECT_TRUE(made_after_line(ended, 0, SET_STOPPED, SHOWN_WITHIN));
  EXPECT_EQ(ended.count(), 1u);
  EXPECT_EQ(ended.log().count_prefix("[shell] engine spawned"), 0u) << "nothing is started after a reused Engine";
}

TEST_F(SetupShell, AManagedEngineKilledIsShownStopped) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])");
  const LineMarks exited(app, "[shell] engine exited code=137");
  start();
  ASSERT_TRUE(tooltip_set_to(TOOLTIP_RUNNING));

  ::kill(static_cast<pid_t>(engine.launch_pid(0)), SIGKILL);

  EXPECT_TRUE(made_after_line(exited, 0, SET_STOPPED, SHOWN_WITHIN));
}

TEST_F(SetupShell, ARelaunchIsShownStoppedAndThenRunningOnceItsPortOpens) {
  auto& engine =
      use_engine(R"([{"reply":"healthy","exit_code":99,"exit_after_ms":300},{"reply":"healthy","listen_after_ms":1000}])");
  const LineMarks exited(app, "[shell] engine exited code=99");
  start();

  EXPECT_TRUE(made_after_line(exited, 0, SET_STOPPED, SHOWN_WITHIN));
  // The new Engine listens only a second after its start: a tooltip set at
  // once would say stopped, so running after stopped shows the port was waited for.
  const auto running_after_stopped = [&] {
    const auto requests = app->journal().requests();
    const auto from = requests.begin() + static_cast<long>(std::min(exited.mark(0).value_or(0), requests.size()));
    const auto stopped = std::find(from, requests.end(), SET_STOPPED);
    return stopped != requests.end() && std::find(stopped, requests.end(), SET_RUNNING) != requests.end();
  };
  EXPECT_TRUE(wait_until(running_after_stopped));
  EXPECT_TRUE(engine.wait_for("ready", 2));
}

TEST_F(SetupShell, EnginesStartedAndStoppedElsewhereAreShownAndWatched) {
  // The Shell's own launch ends at once, so the Engines that come later are someone else's.
  auto& engine = use_engine(R"([{"reply":"none","exit_code":1},{"reply":"healthy"},{"reply":"healthy"}])");
  const LineMarks ended(app, REUSED_ENGINE_ENDED_LINE);
  const auto state = start();
  ASSERT_TRUE(made_again(SET_STOPPED, 0, 10s));

  // The start-up watch, still probing, may be the one to show this one.
  const auto first = start_outsider(engine, 2);
  ASSERT_TRUE(made_again(SET_RUNNING, 0, 10s));
  ASSERT_TRUE(wait_until([&] { return state->watching(); }));
  ::kill(static_cast<pid_t>(first), SIGKILL);
  EXPECT_TRUE(made_after_line(ended, 0, SET_STOPPED, SHOWN_WITHIN));

  // The watch has ended: only the monitor's connect, about every 2 s, can see
  // this one, and a window left on the Shell's page tries the Engine's again.
  const auto running = made(SET_RUNNING);
  const auto retries = made(RETRY);
  const auto second = start_outsider(engine, 3);
  EXPECT_TRUE(made_again(SET_RUNNING, running, IDLE_PORT_CHECK_INTERVAL + SHOWN_WITHIN));
  EXPECT_TRUE(made_again(RETRY, retries, SHOWN_WITHIN));
  EXPECT_TRUE(wait_until([&] { return state->watching(); }));
  ::kill(static_cast<pid_t>(second), SIGKILL);
  EXPECT_TRUE(made_after_line(ended, 1, SET_STOPPED, SHOWN_WITHIN));
}

class PendingUpdateAtStartUp : public SetupShell, public testing::WithParamInterface<bool> {};

TEST_P(PendingUpdateAtStartUp, RollsBackBeforeThePortProbeEvenWhenTheRollbackFails) {
  // The rollback keeps the port busy while it runs: a probe made before it
  // ended would reuse instead of launching.
  auto& engine =
      use_engine(R"([{"reply":"healthy"}])", R"({"exit_codes":{"--rollback":1},"hold_port_ms":{"--rollback":300}})");
  const bool marker_is_directory = GetParam();
  if (marker_is_directory)
    std::filesystem::create_directory(engine.dir() / ".update-pending.json");
  else
    std::ofstream(engine.dir() / ".update-pending.json") << "{}";
  CapturedLog log;

  start();

  ASSERT_TRUE(engine.wait_for("ready", 1));
  const auto lines = log.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[update] 启动检测到残留 pending → 回滚到已知 good");
  EXPECT_EQ(lines[1], "[update] apply-update --rollback 失败 code=1");
  EXPECT_TRUE(lines[2].starts_with("[shell] engine spawned pid=")) << lines[2];
}

INSTANTIATE_TEST_SUITE_P(MarkerKinds, PendingUpdateAtStartUp, testing::Bool());

TEST_F(SetupShell, NoMarkerNoRollback) {
  auto& engine = use_engine(R"([{"reply":"healthy"}])", "{}");
  CapturedLog log;
  start();
  ASSERT_TRUE(engine.wait_for("ready", 1));
  EXPECT_EQ(log.count_prefix("[update]"), 0u);
  EXPECT_TRUE(engine.events("update").empty());
}

// The notices the Shell asked the tray icon to show, in order.
std::vector<std::string> notices(desktop::memory::MemoryApp& app) {
  std::vector<std::string> shown;
  for (const auto& request : app.journal().requests())
    if (request.action == "notify") shown.push_back(request.argument);
  return shown;
}

std::string engine_down_notice(const std::string& body) { return std::string(ENGINE_DOWN_TITLE) + "\n" + body; }

// Every end the Shell or the Engine asked for passes without a word: the
// tray's stop and restart, a restart request (99) and an update (95). The
// crash at the end is the one notice; anything said earlier would come first.
TEST_F(SetupShell, OnlyAnEndNobodyAskedForIsNotified) {
  auto& engine = use_engine(R"([{"reply":"healthy"},
      {"reply":"healthy","exit_code":99,"exit_after_ms":300},
      {"reply":"healthy","exit_code":95,"exit_after_ms":300},
      {"reply":"healthy"},{"reply":"healthy"},{"reply":"healthy"}])",
                            "{}");
  CapturedLog log;
  const auto context = this->context(start_clock());
  const auto state = start(context);
  ASSERT_TRUE(engine.wait_for("ready", 1));

  run_service_command(app, context, ServiceCommand::stop);
  ASSERT_TRUE(wait_until([&] { return log.count_prefix("[svc] stop: kill") == 1; }));
  ASSERT_TRUE(made_again(SET_STOPPED, 0, 10s));
  run_service_command(app, context, ServiceCommand::start);
  // The start's Engine asks for a restart, the next for an update, whose Engine is committed.
  ASSERT_TRUE(engine.wait_for("ready", 4, 20s)) << testing::PrintToString(log.lines());
  ASSERT_TRUE(wait_until([&] { return engine.events("update").size() == 2; })) << "apply and commit";
  const auto reloads = made(RELOAD);
  run_service_command(app, context, ServiceCommand::restart);
  ASSERT_TRUE(engine.wait_for("ready", 5, 20s)) << testing::PrintToString(log.lines());
  // The restart is over once it reloads the page: it no longer waits for the port.
  ASSERT_TRUE(made_again(RELOAD, reloads, 20s));
  ASSERT_EQ(state->child_pid(), engine.launch_pid(4));

  ::kill(static_cast<pid_t>(engine.launch_pid(4)), SIGKILL);

  ASSERT_TRUE(wait_until([&] { return !notices(*app).empty(); }));
  EXPECT_EQ(
      notices(*app),
      std::vector<std::string>{engine_down_notice("引擎已退出（退出码 137）。可在托盘菜单中选择“启动服务”重新启动。")})
      << testing::PrintToString(log.lines());
  // A port that opens again ends every wait for it (the tooltip's after the
  // relaunches among them), so that the Shell's threads are done by the end.
  const auto reloads_before_start = made(RELOAD);
  run_service_command(app, context, ServiceCommand::start);
  EXPECT_TRUE(made_again(RELOAD, reloads_before_start, 20s));
  EXPECT_EQ(notices(*app).size(), 1u);
}

// An Engine the Shell found running: its stop from the tray passes quietly,
// and the crash of the next one it takes on is told without a code.
TEST_F(SetupShell, AnAdoptedEngineStoppedFromTheTrayIsNotNotifiedButOneKilledIs) {
  auto& engine = use_engine(R"([{"reply":"healthy"},{"reply":"healthy"}])");
  start_outsider(engine, 1);
  CapturedLog log;
  const auto context = this->context(start_clock());
  const auto state = start(context);
  ASSERT_TRUE(state->watching());

  run_service_command(app, context, ServiceCommand::stop);
  ASSERT_TRUE(wait_until([&] { return log.count_prefix("[svc] stop: kill 复用引擎(按端口)") == 1; }));
  ASSERT_TRUE(made_again(SET_STOPPED, 0, 10s));
  const auto second = start_outsider(engine, 2);
  ASSERT_TRUE(wait_until([&] { return state->watching(); }, IDLE_PORT_CHECK_INTERVAL + 5s));

  ::kill(static_cast<pid_t>(second), SIGKILL);

  ASSERT_TRUE(wait_until([&] { return !notices(*app).empty(); }));
  EXPECT_EQ(notices(*app),
            std::vector<std::string>{engine_down_notice("引擎已退出。可在托盘菜单中选择“启动服务”重新启动。")})
      << testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace orvane
