// The start's clean-up of a port holder that does not answer, when the kill
// finds the owner already gone: the start goes on with its pause and launch,
// logs its lines, and the worker ends. And an owner that a kill must not
// touch: neither command claims to kill it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <thread>

#include "engine/engine_process.h"
#include "engine/probes.h"
#include "shell/service_commands.h"
#include "support/capture_log.h"
#include "support/loopback_server.h"
#include "support/memory_shell_fixture.h"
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

// This test process, made our Engine in the eyes of the identity check: its
// program is the runtime and it works in the Engine directory. A kill of it
// would end the Shell's own process, so both commands spare it and say so.
class OwnerThatShieldsUs : public PortOwnerFaults {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PortOwnerFaults::SetUp());
    auto& engine = use_engine(R"([{"reply":"healthy"}])");
    previous_directory = std::filesystem::current_path();
    std::filesystem::current_path(engine.dir());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_directory);
    PortOwnerFaults::TearDown();
  }

  EngineContext context_with_us_as_runtime() {
    auto ours = context();
    ours.search = [search = ours.search] {
      auto inputs = search();
      inputs.node_variable = std::filesystem::canonical("/proc/self/exe");
      return inputs;
    };
    return ours;
  }

  std::filesystem::path previous_directory;
};

TEST_F(OwnerThatShieldsUs, IsSparedByStopAndStartWithoutAClaimedKill) {
  const test::LoopbackServer holder([](int) {}, test::LoopbackFamily::ipv4, port());
  const auto us = static_cast<std::uint32_t>(::getpid());
  ASSERT_EQ(port_owner_pid(port()), us);
  const auto described = "pid=" + std::to_string(us) + " program=";
  CapturedLog log;

  stop_engine(context_with_us_as_runtime(), *state);
  service_start(context_with_us_as_runtime(), *state);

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
