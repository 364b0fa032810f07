// Engines the Shell did not start: taken on through the port they hold,
// watched until they end, and the port checked while nothing is watched.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/engine_adoption.h"
#include "engine/engine_process.h"
#include "engine/monitor.h"
#include "engine/probes.h"
#include "support/capture_log.h"
#include "support/engine_fixture.h"
#include "support/loopback_server.h"
#include "support/virtual_clock.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::CapturedLog;
using test::LoopbackServer;
using test::wait_until;

// Runs monitor_engine on its own thread until the end of the test, and
// records what it hands to the update handler and to the observer.
class ObservedMonitor {
 public:
  ObservedMonitor(const EngineContext& context, EngineState& state)
      : context_(context), state_(state), thread_([this] {
          monitor_engine(
              context_, state_, [this](const EngineContext&, EngineState&) { ++update_exits_; },
              [this](EngineEvent event) {
                std::lock_guard lock(mutex_);
                events_.push_back(event);
              });
        }) {}
  ~ObservedMonitor() {
    state_.shutting_down = true;
    thread_.join();
  }
  std::vector<EngineEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool saw(EngineEvent event) const {
    const auto seen = events();
    return std::ranges::find(seen, event) != seen.end();
  }
  int update_exits() const { return update_exits_; }

 private:
  const EngineContext context_;
  EngineState& state_;
  mutable std::mutex mutex_;
  std::vector<EngineEvent> events_;
  std::atomic<int> update_exits_{0};
  std::thread thread_;
};

class EngineWatch : public test::EngineFixture {
 protected:
  void TearDown() override {
    if (fixture_) fixture_->end_running_launches();
  }

  // Puts the fixture Engine with `launches` on the test's port.
  test::FixtureEngine& engine(const std::string& launches) { return *(fixture_ = &use_engine(launches)); }

  // Starts the Engine as someone else would: not as the Shell's child.
  std::uint32_t start_outsider(std::size_t launch) {
    auto outsider = platform::spawn_process(
        {.program = "node", .arguments = {ENGINE_SCRIPT}, .working_directory = fixture_->dir()});
    EXPECT_TRUE(outsider) << outsider.error().describe();
    EXPECT_TRUE(fixture_->wait_for("ready", launch + 1));
    return outsider ? outsider->pid() : 0;  // released here: it runs on
  }

  using EngineFixture::context;
  EngineContext context() { return context(clock); }

  // Every monitor poll takes 5 ms of real time, whatever its length.
  test::VirtualClock clock{5ms};
  EngineState state;
  test::FixtureEngine* fixture_ = nullptr;
};

TEST_F(EngineWatch, OurEngineOnThePortIsAdopted) {
  engine(R"([{"reply":"healthy"}])");
  start_outsider(0);
  EXPECT_TRUE(adopt_port_owner(context(), state));
  EXPECT_TRUE(state.watching());
  EXPECT_FALSE(state.child_pid()) << "an adopted Engine is not a child";
}

TEST_F(EngineWatch, AnotherProgramOnThePortIsNotAdopted) {
  LoopbackServer foreign([](int) {}, test::LoopbackFamily::ipv4, port());
  EXPECT_FALSE(adopt_port_owner(context(), state));
  EXPECT_FALSE(state.watching());
}

TEST_F(EngineWatch, NothingOnThePortIsNothingToAdopt) {
  EXPECT_FALSE(adopt_port_owner(context(), state));
  EXPECT_FALSE(state.watching());
}

// The pid found earlier as the port's owner may name another process by the
// time it is watched: only the port's owner now, if it is our Engine, is taken.
TEST_F(EngineWatch, APidThatNoLongerOwnsThePortIsNotAdopted) {
  auto& fixture = engine(R"([{"reply":"healthy"},{"reply":"healthy","listen_after_ms":60000}])");
  const auto owner = start_outsider(0);
  auto other = platform::spawn_process(
      {.program = "node", .arguments = {ENGINE_SCRIPT}, .working_directory = fixture.dir()});
  ASSERT_TRUE(other);
  ASSERT_TRUE(fixture.wait_for("start", 2));

  EXPECT_FALSE(adopt_engine(context(), state, other->pid())) << "our Engine, but not on the port";
  EXPECT_FALSE(state.watching());
  EXPECT_TRUE(adopt_engine(context(), state, owner));
  kill_process_tree(other->pid());
}

TEST_F(EngineWatch, AChildInTheSlotIsNotReplacedByAnAdoption) {
  auto& fixture = engine(R"([{"reply":"healthy"},{"reply":"none"}])");
  start_outsider(0);
  ASSERT_TRUE(spawn_managed_engine(context(), state));
  ASSERT_TRUE(fixture.wait_for("start", 2));
  const auto child = state.child_pid();
  EXPECT_FALSE(adopt_port_owner(context(), state));
  EXPECT_EQ(state.child_pid(), child);
}

// Only the parent learns a process's exit code on Linux, and nothing of ours
// started this one (it was started by hand): whatever the code,
// the end is reported as unknown, and nothing is started or swapped.
struct OutsiderEnd {
  const char* name;
  const char* launches;
  bool killed;
};

class AdoptedEngineEnds : public EngineWatch, public testing::WithParamInterface<OutsiderEnd> {};

TEST_P(AdoptedEngineEnds, WithOneLineAndNothingStarted) {
  auto& fixture = engine(GetParam().launches);
  const auto pid = start_outsider(0);
  ASSERT_TRUE(adopt_port_owner(context(), state));
  CapturedLog log;
  ObservedMonitor monitor(context(), state);
  if (GetParam().killed) ::kill(static_cast<pid_t>(pid), SIGKILL);

  ASSERT_TRUE(log.wait_for_prefix(REUSED_ENGINE_ENDED_LINE, 10s));
  ASSERT_TRUE(wait_until([&] { return monitor.saw(EngineEvent::ended); }));
  // The monitor acts right after the line; two more polls prove it did nothing.
  const auto polls = clock.sleep_count();
  ASSERT_TRUE(wait_until([&] { return clock.sleep_count() >= polls + 2; }));
  EXPECT_EQ(log.lines(), std::vector<std::string>{REUSED_ENGINE_ENDED_LINE});
  EXPECT_EQ(fixture.events("start").size(), 1u);
  EXPECT_EQ(monitor.update_exits(), 0);
  EXPECT_FALSE(monitor.saw(EngineEvent::relaunched));
  EXPECT_FALSE(state.watching());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AdoptedEngineEnds,
    testing::Values(OutsiderEnd{"restart_request_99", R"([{"reply":"healthy","exit_code":99,"exit_after_ms":1500}])",
                                false},
                    OutsiderEnd{"update_request_95", R"([{"reply":"healthy","exit_code":95,"exit_after_ms":1500}])",
                                false},
                    OutsiderEnd{"sigkill", R"([{"reply":"healthy"}])", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An Engine that an earlier Shell started is kept by its keeper, which tells
// any later Shell how it ended: a restart or an update it asks for is carried
// out as for our own child, with the same lines.
struct KeptEnd {
  const char* name;
  const char* launches;
  int code;
  bool relaunched;
  int update_exits;
};

class AnEngineKeptByAnEarlierShellEnds : public EngineWatch, public testing::WithParamInterface<KeptEnd> {
 protected:
  // Starts the Engine as an earlier Shell did, which has quit since: its hold is never asked.
  void start_kept_by_earlier_shell() {
    auto kept = platform::spawn_kept_process(
        {.program = "node", .arguments = {ENGINE_SCRIPT}, .working_directory = fixture_->dir()});
    ASSERT_TRUE(kept) << kept.error().describe();
    earlier_shell_.emplace(std::move(*kept));
    ASSERT_TRUE(fixture_->wait_for("ready", 1));
  }

  std::optional<platform::WatchedProcess> earlier_shell_;
};

TEST_P(AnEngineKeptByAnEarlierShellEnds, AsIfWeHadStartedIt) {
  const auto& param = GetParam();
  auto& fixture = engine(param.launches);
  ASSERT_NO_FATAL_FAILURE(start_kept_by_earlier_shell());
  ASSERT_TRUE(adopt_port_owner(context(), state));
  CapturedLog log;
  ObservedMonitor monitor(context(), state);

  ASSERT_TRUE(wait_until([&] { return monitor.saw(EngineEvent::ended); }, 10s));
  std::vector<std::string> expected{"[shell] engine exited code=" + std::to_string(param.code)};
  if (param.relaunched) {
    ASSERT_TRUE(wait_until([&] { return monitor.saw(EngineEvent::relaunched); }));
    ASSERT_TRUE(fixture.wait_for("start", 2));
    expected.push_back("[shell] exit 99 -> restart engine");
    expected.push_back("[shell] engine spawned pid=" + std::to_string(fixture.launch_pid(1)) + " ");
  }
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), expected.size()) << testing::PrintToString(lines);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(lines[i].starts_with(expected[i])) << lines[i];
  EXPECT_EQ(monitor.update_exits(), param.update_exits);
  EXPECT_EQ(fixture.events("start").size(), param.relaunched ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AnEngineKeptByAnEarlierShellEnds,
    testing::Values(
        KeptEnd{"restart_request_99", R"([{"reply":"healthy","exit_code":99,"exit_after_ms":300},{"reply":"healthy"}])",
                99, true, 0},
        KeptEnd{"update_request_95", R"([{"reply":"healthy","exit_code":95,"exit_after_ms":300}])", 95, false, 1},
        KeptEnd{"crash_1", R"([{"reply":"healthy","exit_code":1,"exit_after_ms":300}])", 1, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineWatch, AManagedEngineKilledIsReportedToTheObserver) {
  auto& fixture = engine(R"([{"reply":"healthy"}])");
  ASSERT_TRUE(spawn_managed_engine(context(), state));
  ASSERT_TRUE(fixture.wait_for("ready", 1));
  CapturedLog log;
  ObservedMonitor monitor(context(), state);
  ::kill(static_cast<pid_t>(fixture.launch_pid(0)), SIGKILL);
  ASSERT_TRUE(wait_until([&] { return monitor.saw(EngineEvent::ended); }));
  EXPECT_EQ(log.count("[shell] engine exited code=137"), 1u);
  EXPECT_FALSE(monitor.saw(EngineEvent::relaunched));
}

TEST_F(EngineWatch, ARelaunchIsReportedOnceItIsDone) {
  auto& fixture = engine(R"([{"reply":"healthy","exit_code":99,"exit_after_ms":50},{"reply":"healthy"}])");
  ASSERT_TRUE(spawn_managed_engine(context(), state));
  CapturedLog log;
  ObservedMonitor monitor(context(), state);
  ASSERT_TRUE(fixture.wait_for("ready", 2));
  ASSERT_TRUE(wait_until([&] { return monitor.saw(EngineEvent::relaunched); }));
  EXPECT_EQ(monitor.events(), (std::vector<EngineEvent>{EngineEvent::ended, EngineEvent::relaunched}));
  EXPECT_EQ(log.count("[shell] exit 99 -> restart engine"), 1u);
}

TEST_F(EngineWatch, WhileNothingIsWatchedAnEngineThatStartsIsAdopted) {
  engine(R"([{"reply":"healthy"}])");
  CapturedLog log;
  ObservedMonitor monitor(context(), state);
  const auto pid = start_outsider(0);

  ASSERT_TRUE(wait_until([&] { return state.watching(); })) << "not adopted";
  EXPECT_TRUE(monitor.saw(EngineEvent::port_changed));
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  EXPECT_TRUE(log.wait_for_prefix(REUSED_ENGINE_ENDED_LINE, 10s));
  EXPECT_TRUE(wait_until([&] { return monitor.saw(EngineEvent::ended); }));
}

TEST_F(EngineWatch, WhileNothingIsWatchedAnotherListenerIsReportedAsItComesAndGoes) {
  ObservedMonitor monitor(context(), state);
  auto port_changes = [&] { return std::ranges::count(monitor.events(), EngineEvent::port_changed); };
  // The first check tells the port as it is: closed.
  ASSERT_TRUE(wait_until([&] { return port_changes() == 1; }));
  std::optional<LoopbackServer> foreign;
  foreign.emplace([](int) {}, test::LoopbackFamily::ipv4, port());
  ASSERT_TRUE(wait_until([&] { return port_changes() == 2; }));
  EXPECT_FALSE(state.watching());
  foreign.reset();
  ASSERT_TRUE(wait_until([&] { return port_changes() == 3; }));
}

TEST_F(EngineWatch, WhileNothingIsWatchedThePortIsConnectedToEveryTwoSeconds) {
  LoopbackServer foreign([](int) {}, test::LoopbackFamily::ipv4, port());
  ObservedMonitor monitor(context(), state);
  ASSERT_TRUE(wait_until([&] { return clock.elapsed() >= 21s; }, 30s));
  const auto connects = foreign.accepted();
  // The first connect is owed 2 s after the watch went idle.
  EXPECT_GE(connects, 9u);
  EXPECT_LE(connects, 11u);
}

TEST_F(EngineWatch, WhileAnEngineIsWatchedThePortIsLeftAlone) {
  auto& fixture = engine(R"([{"reply":"none"}])");
  ASSERT_TRUE(spawn_managed_engine(context(), state));
  ASSERT_TRUE(fixture.wait_for("ready", 1));
  LoopbackServer foreign([](int) {}, test::LoopbackFamily::ipv4, port());
  ObservedMonitor monitor(context(), state);
  ASSERT_TRUE(wait_until([&] { return clock.elapsed() >= 20s; }, 30s));
  EXPECT_EQ(foreign.accepted(), 0u);
  EXPECT_TRUE(monitor.events().empty());
}

}  // namespace
}  // namespace orvane
