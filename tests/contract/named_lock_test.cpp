// A lock shared by name: one holder at a time, and none gained by a process we start.
#include "platform/named_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/watched_process.h"
#include "platform/environment.h"
#include "support/temp_dir.h"
#include "support/test_program.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

// A name of this test run's own, so that runs side by side do not meet.
std::string lock_name(const char* what) {
  return std::string("orvane-test-") + what + "-" + std::to_string(std::random_device{}());
}

// Tries the lock on a thread of its own: Windows lets the thread that holds a lock take it again.
bool taken_elsewhere(const std::string& name) {
  bool taken = false;
  std::thread([&] {
    const auto attempt = try_named_lock(name);
    taken = !attempt && lock_is_taken(attempt.error());
  }).join();
  return taken;
}

// The lock `name`, taken now; nothing, and a failure of the test, when it cannot be.
std::optional<NamedLock> held_lock(const std::string& name) {
  auto lock = try_named_lock(name);
  if (lock.ok()) return std::move(*lock);
  ADD_FAILURE() << lock.error().describe();
  return std::nullopt;
}

TEST(PlatformNamedLock, OneHolderAtATime) {
  const std::string name = lock_name("one");
  std::optional<NamedLock> held = held_lock(name);
  ASSERT_TRUE(held);
  EXPECT_TRUE(taken_elsewhere(name));
  held.reset();
  EXPECT_FALSE(taken_elsewhere(name));
}

TEST(PlatformNamedLock, AWaiterGetsTheLockOnceTheHolderLetsGo) {
  const std::string name = lock_name("wait");
  std::optional<NamedLock> held = held_lock(name);
  ASSERT_TRUE(held);
  std::atomic<bool> let_go{false};
  std::atomic<bool> got{false};
  std::atomic<bool> got_before_let_go{false};
  std::thread waiter([&] {
    auto second = wait_for_named_lock(name);
    got_before_let_go = !let_go;
    got = second.ok();
  });
  EXPECT_TRUE(test::wait_until([&] { return taken_elsewhere(name); }));
  let_go = true;
  held.reset();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_FALSE(got_before_let_go);
}

TEST(PlatformNamedLock, AProcessStartedWhileHoldingItDoesNotKeepIt) {
  const std::string name = lock_name("child");
  std::optional<NamedLock> held = held_lock(name);
  ASSERT_TRUE(held);
  const test::TempDir temp;
  const auto end = temp.path() / "end";
  const LaunchSpec staying{test::test_program(), {"exit-on", path_text(end), "0"}, {}};
  auto child = spawn_process(staying);
  ASSERT_TRUE(child.ok()) << child.error().describe();
  auto kept = spawn_kept_process(staying);
  ASSERT_TRUE(kept.ok()) << kept.error().describe();
  held.reset();
  EXPECT_FALSE(taken_elsewhere(name)) << "a process we started holds the lock";
  temp.write("end");
  EXPECT_EQ(child->wait().value(), 0);
  EXPECT_TRUE(test::wait_until([&] { return kept->try_end().has_value(); }));
}

TEST(PlatformNamedLock, ANameWithASeparatorIsRefused) {
  for (const char* name : {"", "a/b", "a\\b"}) {
    SCOPED_TRACE(name);
    const auto attempt = try_named_lock(name);
    ASSERT_FALSE(attempt.ok());
    EXPECT_FALSE(lock_is_taken(attempt.error()));
  }
}

}  // namespace
}  // namespace orvane::platform
