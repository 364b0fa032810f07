// The real Shell kills only its own Engine, and keeps the Engine that serves
// watched: a foreign server on the port, or a program that looks like our
// Engine but is not, is neither taken on at start-up nor killed by stop and
// start, while our Engine that someone else started is; listeners on other
// addresses are not taken for the Engine, a burst of restarts costs one
// worker and leaves the serving Engine supervised, and a start-up that rolls
// back an unfinished update first stops the new version still running.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "e2e/tray_panel.h"
#include "engine/engine_paths.h"
#include "engine/probes.h"
#include "platform/process.h"
#include "support/engine_dir_state.h"
#include "support/fixture_engine.h"
#include "support/http.h"
#include "support/posix/process_state.h"
#include "support/runtime_copy.h"
#include "support/tray_bus.h"
#include "support/wait.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::stderr_text;
using test::wait_until;

class ShellSupervision : public test::ShellTest {
 protected:
  test::FixtureEngine& engine = fixture_engine(R"([{"reply":"healthy"}])");
  test::KillPidsAtEnd strangers;
};

// A program on the port that is not our Engine. Those that run the runtime
// would each be taken for our Engine if one thing were left unchecked: the
// program's file, its arguments or its working directory.
struct Stranger {
  const char* name;
  const char* program;  // "python3", "node" as the launch finds it, or COPIED_RUNTIME
  std::vector<std::string> arguments;
  bool in_engine_dir;               // else in a directory of its own, with a fixture Engine there
  bool moves_out_of_sight = false;  // into a working directory that cannot be read, once it listens
};

using test::COPIED_RUNTIME;

class StrangerOnThePort : public ShellSupervision, public testing::WithParamInterface<Stranger> {
 protected:
  // Starts the stranger and waits until it holds the port; its pid.
  std::uint32_t start_stranger() {
    const auto directory = GetParam().in_engine_dir ? home.dir() : elsewhere.dir();
    auto stranger = platform::spawn_process({program(), GetParam().arguments, directory});
    EXPECT_TRUE(stranger) << stranger.error().describe();
    if (!stranger) return 0;
    strangers.add(stranger->pid());
    EXPECT_TRUE(wait_until([&] { return port_owner_pid() == stranger->pid(); }));
    if (GetParam().moves_out_of_sight) {
      EXPECT_TRUE(elsewhere.wait_for("moved", 1));
    }
    return stranger->pid();
  }

  fs::path program() const { return test::look_alike_program(GetParam().program, working_dir.path() / "runtime copy"); }

  // Our Engine directory: launch 0 is a stranger that runs there, a launch of ours would be the next.
  test::FixtureEngine& home = fixture_engine(R"([{"reply":"silent"},{"reply":"healthy"}])");
  test::FixtureEngine& elsewhere = fixture_engine(
      GetParam().moves_out_of_sight ? R"([{"reply":"silent","unreadable_cwd":true}])" : R"([{"reply":"silent"}])");
};

TEST_P(StrangerOnThePort, IsNotTakenOnAtStartUpAndSurvivesStopAndStart) {
  fs::copy_file(home.dir() / ENGINE_SCRIPT, home.dir() / "other-server.mjs");
  const std::uint32_t stranger = start_stranger();
  ASSERT_NE(stranger, 0u);
  ASSERT_NO_FATAL_FAILURE(start_shell(home.dir()));
  const std::string described = "pid=" + std::to_string(stranger) + " program=";
  EXPECT_EQ(lines_starting(test::REUSE_LINE), 1u) << stderr_text(*shell);
  EXPECT_FALSE(shell_watches(stranger)) << "taken on at start-up";

  ASSERT_NO_FATAL_FAILURE(choose_and_wait(test::MENU_STOP, "[svc] stop: 端口占用者不是引擎，不 kill " + described));
  ASSERT_NO_FATAL_FAILURE(
      choose_and_wait(test::MENU_START, "[svc] start: 端口 9876 被非引擎进程占用，不拉起引擎 " + described));

  EXPECT_TRUE(test::process_alive(stranger));
  EXPECT_EQ(port_owner_pid(), stranger);
  EXPECT_EQ(lines_starting(test::SPAWN_LINE), 0u) << stderr_text(*shell);
  EXPECT_EQ(lines_starting(test::STARTED_LINE), 0u) << stderr_text(*shell);
  EXPECT_EQ(lines_starting(test::STOP_KILL_LINE), 0u) << stderr_text(*shell);
}

INSTANTIATE_TEST_SUITE_P(
    Strangers, StrangerOnThePort,
    testing::Values(
        Stranger{"python_http_server", "python3", {"-m", "http.server", "9876", "--bind", "127.0.0.1"}, false},
        Stranger{"another_script_in_the_engine_dir", "node", {"other-server.mjs"}, true},
        Stranger{"a_runtime_option_before_the_script", "node", {"--no-warnings", ENGINE_SCRIPT}, true},
        Stranger{"a_copy_of_the_runtime_in_the_engine_dir", COPIED_RUNTIME, ENGINE_ARGUMENTS, true},
        Stranger{"a_working_directory_that_cannot_be_read", "node", ENGINE_ARGUMENTS, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellSupervision, OurEngineThatSomeoneElseStartedIsTakenOnAtStartUpAndStopped) {
  auto outsider = platform::spawn_process({platform::node_runtime_file_name(), ENGINE_ARGUMENTS, engine.dir()});
  ASSERT_TRUE(outsider);
  strangers.add(outsider->pid());
  ASSERT_TRUE(engine.wait_for("ready", 1));
  ASSERT_NO_FATAL_FAILURE(start_shell(engine.dir()));
  EXPECT_EQ(lines_starting(test::REUSE_LINE), 1u) << stderr_text(*shell);
  EXPECT_TRUE(shell_watches(outsider->pid())) << "not taken on at start-up";

  ASSERT_NO_FATAL_FAILURE(
      choose_and_wait(test::MENU_STOP, "[svc] stop: kill 复用引擎(按端口) pid=" + std::to_string(outsider->pid())));

  EXPECT_TRUE(wait_until([&] { return outsider->try_exit_code().has_value(); })) << "our Engine still runs";
  EXPECT_FALSE(port_in_use());
}

TEST_F(ShellSupervision, ListenersOnOtherAddressesSurviveWhileAStaleEngineIsCleanedUp) {
  std::vector<platform::ChildProcess> listeners;
  for (const char* address : {"127.0.0.2", "::1"}) {
    const fs::path ready = working_dir.path() / (std::string("listening-") + address);
    auto listener = platform::spawn_process({ORVANE_TEST_CHILD, {"listen", "9876", ready.string(), address}, {}});
    ASSERT_TRUE(listener) << address;
    strangers.add(listener->pid());
    ASSERT_TRUE(wait_until([&] { return fs::exists(ready); })) << address;
    listeners.push_back(std::move(*listener));
  }
  // An Engine of ours that the Shell did not start, holding 127.0.0.1 without answering.
  test::FixtureEngine& stale_engine = fixture_engine(R"([{"reply":"silent"},{"reply":"healthy"}])");
  auto stale = platform::spawn_process({"node", {"orvane-engine.mjs"}, stale_engine.dir()});
  ASSERT_TRUE(stale);
  ASSERT_TRUE(stale_engine.wait_for("ready", 1));
  ASSERT_NO_FATAL_FAILURE(start_shell(stale_engine.dir()));

  ASSERT_NO_FATAL_FAILURE(choose_and_wait(test::MENU_START, test::cleanup_line(stale->pid())));
  ASSERT_TRUE(stale_engine.wait_for("ready", 2)) << stderr_text(*shell);
  EXPECT_TRUE(stale->try_exit_code()) << "the stale Engine still runs";
  const auto launched = stale_engine.launch_pid(1);
  ASSERT_TRUE(wait_until([&] { return engine_healthy(); })) << stderr_text(*shell);
  EXPECT_EQ(port_owner_pid(), launched);

  ASSERT_NO_FATAL_FAILURE(choose_and_wait(test::MENU_STOP, test::managed_kill_line(launched)));
  ASSERT_NO_FATAL_FAILURE(choose_and_wait(test::MENU_STOP, "[svc] stop: 未发现运行中的引擎"));

  EXPECT_FALSE(test::process_alive(launched));
  for (auto& listener : listeners) EXPECT_FALSE(listener.try_exit_code()) << "pid " << listener.pid();
}

TEST_F(ShellSupervision, ABurstOfRestartsCostsOneWorkerAndTheServingEngineStaysWatched) {
  // Launch 0 serves from start-up. The restarts' Engines ask for a restart
  // after a while, so that the one left serving shows whether its exit is
  // acted on; the monitor's relaunch (the last entry) then serves for good.
  test::FixtureEngine& restarting = fixture_engine(
      R"([{"reply":"healthy"},{"reply":"healthy","exit_code":99,"exit_after_ms":6000},)"
      R"({"reply":"healthy","exit_code":99,"exit_after_ms":6000},{"reply":"healthy"}])");
  ASSERT_NO_FATAL_FAILURE(start_shell(restarting.dir()));
  ASSERT_TRUE(tooltip_becomes(test::TOOLTIP_RUNNING)) << stderr_text(*shell);
  const std::size_t threads_before = shell->thread_count();

  ASSERT_EQ(test::choose_menu_entry_in_one_call(*shell, test::MENU_RESTART, 50), "");
  const std::size_t threads_in_burst = shell->thread_count();

  ASSERT_TRUE(shell->wait_for_line(test::RESTART_LINE, 60s)) << stderr_text(*shell);
  ASSERT_TRUE(restarting.wait_for("ready", 4, 30s)) << stderr_text(*shell);
  const auto last = restarting.launch_pid(3);
  EXPECT_TRUE(wait_until([&] { return port_owner_pid() == last && engine_healthy(); })) << stderr_text(*shell);
  EXPECT_EQ(restarting.events("start").size(), 4u) << "at most one launch per distinct command;"
                                                   << stderr_text(*shell);
  for (std::size_t launch = 0; launch < 3; ++launch)
    EXPECT_FALSE(test::process_alive(restarting.launch_pid(launch))) << "launch " << launch;
  // A worker, and the toolkit's own threads that come and go.
  EXPECT_LE(threads_in_burst, threads_before + 3);
  EXPECT_LE(shell->thread_count(), threads_before + 3);
}

TEST_F(ShellSupervision, AStartUpWithAMarkerStopsTheRunningNewVersionAndTheOldOneServes) {
  // An update applied but not committed, its new version serving: the Shell
  // that ran it died in the readiness wait.
  const fs::path engine_dir = reference_engine_copy(working_dir.path());
  const test::Tree previous_version = test::snapshot(engine_dir);
  auto old_engine = platform::spawn_process({"node", {"orvane-engine.mjs"}, engine_dir});
  ASSERT_TRUE(old_engine);
  ASSERT_TRUE(wait_until([&] { return test::serving_from(engine_dir); }, 20s));
  test::http_exchange(ENGINE_PORT, test::http_request("POST", "/api/update"));
  ASSERT_TRUE(wait_until([&] { return old_engine->try_exit_code().has_value(); }, 20s));
  const auto applied = test::run_apply_killed_after(engine_dir, 14);
  ASSERT_TRUE(applied && WIFSIGNALED(*applied)) << "--apply ran past its last step";
  ASSERT_TRUE(test::update_pending(engine_dir));
  auto new_engine = platform::spawn_process({"node", {"orvane-engine.mjs"}, engine_dir});
  ASSERT_TRUE(new_engine);
  strangers.add(new_engine->pid());
  ASSERT_TRUE(wait_until([&] { return test::serving_from(engine_dir); }, 20s));
  const std::string new_health = test::http_exchange(ENGINE_PORT, test::http_request("GET", "/health"));
  ASSERT_EQ(new_health.find(R"("version":"1.0.0")"), std::string::npos) << new_health;

  launch_shell(engine_dir);
  const auto spawned = shell->wait_for_line(test::SPAWN_LINE, 30s);
  ASSERT_TRUE(spawned) << stderr_text(*shell);

  EXPECT_TRUE(new_engine->try_exit_code()) << "the new version still runs";
  EXPECT_EQ(lines_starting("[update] 回滚前先停止端口上的引擎 pid=" + std::to_string(new_engine->pid())), 1u)
      << stderr_text(*shell);
  EXPECT_EQ(lines_starting("[shell] port 9876 already in use"), 0u) << stderr_text(*shell);
  EXPECT_TRUE(wait_until([&] { return test::serving_from(engine_dir); }, 20s)) << stderr_text(*shell);
  const std::string health = test::http_exchange(ENGINE_PORT, test::http_request("GET", "/health"));
  EXPECT_NE(health.find(R"("version":"1.0.0")"), std::string::npos) << health;
  EXPECT_EQ(test::snapshot(engine_dir), previous_version) << "not the previous version, byte for byte";
}

}  // namespace
}  // namespace orvane
