// Whose doing an Engine's end was: the Shell marks the Engine it is about to
// end, and only that Engine's end is reported as asked for.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>

#include "engine/engine_adoption.h"
#include "engine/engine_process.h"
#include "engine/engine_state.h"
#include "support/capture_log.h"
#include "support/engine_fixture.h"
#include "support/virtual_clock.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

class EngineEndMark : public test::EngineFixture {
 protected:
  void TearDown() override {
    if (engine_) engine_->end_running_launches();
  }

  // Launches our Engine as the Shell's child and waits until it listens.
  void launch(std::size_t launches) {
    ASSERT_TRUE(spawn_managed_engine(context(clock), state));
    ASSERT_TRUE(engine_->wait_for("ready", launches));
  }

  // Waits for the slot's Engine to be seen ended.
  std::optional<EngineEnd> end_seen() {
    std::optional<EngineEnd> end;
    test::wait_until([&] { return (end = state.take_end()).has_value(); }, 10s);
    return end;
  }

  test::CapturedLog quiet;
  test::VirtualClock clock{1ms};
  EngineState state;
  test::FixtureEngine* engine_ = nullptr;
};

TEST_F(EngineEndMark, TheMarkedEngineEndsAsAskedForAndTheMarkLeavesWithIt) {
  engine_ = &use_engine(R"([{"reply":"healthy"},{"reply":"healthy"}])");
  launch(1);
  state.expect_end();
  ::kill(static_cast<pid_t>(engine_->launch_pid(0)), SIGKILL);
  const auto first = end_seen();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->requested);
  EXPECT_EQ(first->code, 137);

  launch(2);
  ::kill(static_cast<pid_t>(engine_->launch_pid(1)), SIGKILL);
  const auto second = end_seen();
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->requested) << "the next Engine's crash is nobody's request";
}

TEST_F(EngineEndMark, AMarkOnAnEmptySlotIsNotHandedToTheNextEngine) {
  engine_ = &use_engine(R"([{"reply":"healthy"}])");
  state.expect_end();
  launch(1);
  ::kill(static_cast<pid_t>(engine_->launch_pid(0)), SIGKILL);
  const auto end = end_seen();
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->requested);
}

TEST_F(EngineEndMark, AnAdoptedEngineStoppedByTheShellEndsAsAskedFor) {
  engine_ = &use_engine(R"([{"reply":"healthy"}])");
  auto outsider =
      platform::spawn_process({.program = "node", .arguments = {ENGINE_SCRIPT}, .working_directory = engine_->dir()});
  ASSERT_TRUE(outsider);
  ASSERT_TRUE(engine_->wait_for("ready", 1));
  ASSERT_TRUE(adopt_port_owner(context(clock), state));
  // What stop_engine does, but with the slot left for the check to empty.
  state.expect_end();
  kill_process_tree(outsider->pid());
  const auto end = end_seen();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->adopted);
  EXPECT_TRUE(end->requested);
}

}  // namespace
}  // namespace orvane
