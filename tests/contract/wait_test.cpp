// Waiting for wake-up calls and for the ends of processes.
#include "platform/wait.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/watched_process.h"
#include "support/test_program.h"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

// Long enough for any child to start and end on a loaded machine; a wait
// that should end at once only takes this long when it is broken.
constexpr auto GENEROUS = 60s;
// For the waits that must run out of time.
constexpr auto BRIEF = 20ms;

bool wait_for(const WaitHandle& handle, std::chrono::milliseconds timeout) {
  return wait_for_any(std::span(&handle, 1), timeout);
}

enum class Step { wake, clear, wait };

struct WakeCase {
  const char* name;
  std::vector<Step> steps;  // on the event, after its handle was taken
  bool signalled;
};

const WakeCase WAKE_CASES[] = {
    {"never woken", {}, false},
    {"woken", {Step::wake}, true},
    {"woken then cleared", {Step::wake, Step::clear}, false},
    {"woken twice then cleared once", {Step::wake, Step::wake, Step::clear}, false},
    {"cleared then woken", {Step::clear, Step::wake}, true},
    {"woken and already waited for", {Step::wake, Step::wait}, true},
};

TEST(PlatformWait, AWakeEventKeepsItsCallsUntilCleared) {
  for (const auto& wake_case : WAKE_CASES) {
    SCOPED_TRACE(wake_case.name);
    WakeEvent event;
    const WaitHandle handle = event.handle();
    ASSERT_NE(handle.native(), nullptr);
    for (const Step step : wake_case.steps) {
      if (step == Step::wake) event.wake();
      if (step == Step::clear) event.clear();
      if (step == Step::wait) {
        ASSERT_TRUE(wait_for(handle, GENEROUS));
      }
    }
    EXPECT_EQ(wait_for(handle, wake_case.signalled ? GENEROUS : BRIEF), wake_case.signalled);
  }
}

TEST(PlatformWait, AWakeFromAnotherThreadEndsTheWait) {
  WakeEvent event;
  const WaitHandle handle = event.handle();
  std::thread waker([&] { event.wake(); });
  EXPECT_TRUE(wait_for(handle, GENEROUS));
  waker.join();
}

TEST(PlatformWait, EmptyHandlesAreNeverSignalledAndLeaveTheOthersWatched) {
  EXPECT_FALSE(wait_for_any({}, BRIEF));
  EXPECT_FALSE(wait_for(WaitHandle(), BRIEF));

  WakeEvent event;
  event.wake();
  std::array<WaitHandle, 3> handles{WaitHandle(), event.handle(), WaitHandle()};
  EXPECT_TRUE(wait_for_any(handles, GENEROUS));
}

struct EndCase {
  const char* name;
  bool kept;  // started by spawn_kept_process, else by spawn_process and found by watch_process
};

const EndCase END_CASES[] = {
    {"kept", true},
    {"spawned and watched", false},
};

TEST(PlatformWait, AProcessEndHandleIsSignalledWhenTheProcessEnds) {
  for (const auto& end_case : END_CASES) {
    SCOPED_TRACE(end_case.name);
    const LaunchSpec launch{test::test_program(), {"exit", "7"}, {}};
    // Held until the end, so that its id names no other process meanwhile.
    std::optional<ChildProcess> child;
    auto watch = [&]() -> Result<WatchedProcess> {
      if (end_case.kept) return spawn_kept_process(launch);
      auto spawned = spawn_process(launch);
      if (!spawned) return spawned.error();
      child.emplace(std::move(*spawned));
      return watch_process(child->pid());
    }();
    ASSERT_TRUE(watch.ok()) << watch.error().describe();
    const WaitHandle handle = watch->end_handle();
    ASSERT_NE(handle.native(), nullptr);

    ASSERT_TRUE(wait_for(handle, GENEROUS));
    const auto end = watch->try_end();
    ASSERT_TRUE(end.has_value());
    // Only a kept process tells its code on every system.
    if (end_case.kept) {
      EXPECT_EQ(end->exit_code, 7);
    }
  }
}

TEST(PlatformWait, AHandleOutlivesWhatItWasTakenFrom) {
  WaitHandle woken;
  {
    WakeEvent event;
    event.wake();
    woken = event.handle();
  }
  EXPECT_TRUE(wait_for(woken, GENEROUS));

  WaitHandle ended;
  {
    auto watch = spawn_kept_process({test::test_program(), {"exit", "0"}, {}});
    ASSERT_TRUE(watch.ok()) << watch.error().describe();
    ended = watch->end_handle();
  }
  ASSERT_NE(ended.native(), nullptr);
  EXPECT_TRUE(wait_for(ended, GENEROUS));
}

}  // namespace
}  // namespace orvane::platform
