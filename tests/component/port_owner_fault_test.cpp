// The start's clean-up of a port holder that does not answer, when the kill
// finds the owner already gone: the start goes on with its pause and launch,
// logs its lines, and the worker ends. And an owner that a kill must not
// touch: neither command claims to kill it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/engine_paths.h"
#include "engine/engine_process.h"
#include "engine/probes.h"
#include "platform/process_identity.h"
#include "shell/service_commands.h"
#include "support/capture_log.h"
#include "support/loopback_server.h"
#include "support/memory_shell_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using desktop::memory::Request;
using test::CapturedLog;
using test::RELOAD;
using test::SET_RUNNING;
using test::wait_until;

const std::string STARTED_LINE = "[svc] start: 已拉起引擎";
// Two health checks, a port probe, the clean-up's pause, a launch and a port
// wait that ends at once: a start that takes longer than this is stuck.
constexpr auto START_LIMIT = 15s;

class PortOwnerFaults : public test::StartedTrayFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(port_in_use(port())) << "the test's port is taken by someone else";
    StartedTrayFixture::SetUp();
  }

  std::string cleanup_line(std::uint32_t owner) const {
    return "[svc] start: 端口 " + std::to_string(port()) + " 被 pid=" + std::to_string(owner) + " 占用但不健康，先清理";
  }

  // Runs a start worker on a thread of its own, as the tray does; true once
  // it has ended. A worker that hangs keeps only its own references alive.
  bool start_worker_ends() {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread([app = app, context = context(), state = state, ended] {
      start_worker(app, context, *state);
      *ended = true;
    }).detach();
    return wait_until([&] { return ended->load(); }, START_LIMIT);
  }

  // The start's lines when it cleaned up `owner` and launched: no other line
  // comes between them, whatever became of the owner.
  void expect_start_went_on(const CapturedLog& log, std::uint32_t owner) {
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], cleanup_line(owner));
    EXPECT_TRUE(lines[1].starts_with("[shell] engine spawned pid=")) << lines[1];
    EXPECT_EQ(lines[2], STARTED_LINE);
    const auto sleeps = clock.sleeps();
    EXPECT_EQ(std::ranges::count(sleeps, 1000ms), 1) << "the pause after the clean-up";
    EXPECT_EQ(requests(), (std::vector<Request>{SET_RUNNING, RELOAD}));
  }
};

TEST_F(PortOwnerFaults, AnOwnerGoneBeforeTheKillLeavesTheStartGoingOn) {
  auto& engine = use_engine(R"([{"reply":"silent"},{"reply":"healthy"}])");
  auto holder = platform::spawn_process({.program = platform::node_runtime_file_name(),
                                         .arguments = {"orvane-engine.mjs"},
                                         .working_directory = engine.dir()});
  ASSERT_TRUE(holder);
  ASSERT_TRUE(engine.wait_for("ready", 1));
  const std::uint32_t owner = holder->pid();
  // The owner ends, and is reaped, between its lookup and the kill: the
  // clean-up line is written right between the two.
  CapturedLog log([&](const std::string& line) {
    if (line != cleanup_line(owner)) return;
    ::kill(static_cast<pid_t>(owner), SIGKILL);
    (void)holder->wait();
  });

  ASSERT_TRUE(start_worker_ends()) << "the start is stuck; " << testing::PrintToString(log.lines());

  EXPECT_FALSE(test::process_exists(owner));
  expect_start_went_on(log, owner);
  ASSERT_TRUE(engine.wait_for("ready", 2));
  EXPECT_TRUE(engine_healthy(port()));
}

// This test process as our Engine in the eyes of the identity check: its
// program is the runtime, started with the Engine's arguments in the Engine
// directory. A kill of it would end the Shell's own process, so both commands
// spare it and say so. The test runs again in a copy of this program started
// so, which alone has the fixture set up.
class OwnerThatShieldsUs : public PortOwnerFaults {
 protected:
  void SetUp() override {
    if (started_as_engine()) PortOwnerFaults::SetUp();
  }
  void TearDown() override {
    if (started_as_engine()) PortOwnerFaults::TearDown();
  }

  static bool started_as_engine() {
    const auto us = platform::process_identity(static_cast<std::uint32_t>(::getpid()));
    return us && us->arguments == ENGINE_ARGUMENTS;
  }

  // Runs this test in a copy of this program started as the Shell starts the Engine.
  static void run_again_as_engine() {
    const test::TempDir engine_dir;
    engine_dir.write(ENGINE_SCRIPT, "// the Engine directory's script\n");
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const test::ScopedEnv only_this("GTEST_FILTER", std::string(test->test_suite_name()) + "." + test->name());
    auto copy =
        platform::spawn_process({std::filesystem::canonical("/proc/self/exe"), ENGINE_ARGUMENTS, engine_dir.path()});
    ASSERT_TRUE(copy) << copy.error().describe();
    auto code = copy->wait();
    ASSERT_TRUE(code) << code.error().describe();
    EXPECT_EQ(*code, 0) << "the run as our Engine failed; its output is above";
  }

  // The Engine directory we work in, with this program as its runtime.
  EngineContext context_with_us_as_engine() {
    auto ours = context();
    ours.search = [search = ours.search, engine_dir = std::filesystem::current_path()] {
      auto inputs = search();
      inputs.engine_dir_variable = engine_dir;
      inputs.node_variable = std::filesystem::canonical("/proc/self/exe");
      return inputs;
    };
    return ours;
  }
};

TEST_F(OwnerThatShieldsUs, IsSparedByStopAndStartWithoutAClaimedKill) {
  if (!started_as_engine()) return run_again_as_engine();
  const test::LoopbackServer holder([](int) {}, test::LoopbackFamily::ipv4, port());
  const auto us = static_cast<std::uint32_t>(::getpid());
  ASSERT_EQ(port_owner_pid(port()), us);
  const auto described = "pid=" + std::to_string(us) + " program=";
  CapturedLog log;

  stop_engine(context_with_us_as_engine(), *state);
  service_start(context_with_us_as_engine(), *state);

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with("[svc] stop: 端口占用者是本进程或其上级，不 kill " + described)) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("[svc] start: 端口 " + std::to_string(port()) + " 被本进程或其上级占用，不拉起引擎 " +
                                   described))
      << lines[1];
  EXPECT_FALSE(state->child_pid());
  EXPECT_TRUE(clock.sleeps().empty()) << "no clean-up pause";
}

}  // namespace
}  // namespace orvane
