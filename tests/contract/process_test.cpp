// Child processes, their exit codes and what is known of them once they end.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process_identity.h"
#include "platform/watched_process.h"
#include "support/test_program.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

Result<ChildProcess> start(std::vector<std::string> arguments) {
  return spawn_process({test::test_program(), std::move(arguments), {}});
}

TEST(PlatformProcess, ExitCodesAreReadByTryExitCodeAndByWait) {
  for (const int code : {0, 1, 95, 99, 255}) {
    SCOPED_TRACE(code);
    auto polled = start({"exit", std::to_string(code)});
    ASSERT_TRUE(polled.ok()) << polled.error().describe();
    EXPECT_TRUE(test::wait_until([&] { return polled->try_exit_code().has_value(); }));
    EXPECT_EQ(polled->try_exit_code(), code);  // kept after the reap
    EXPECT_EQ(polled->wait().value(), code);

    auto waited = start({"exit", std::to_string(code)});
    ASSERT_TRUE(waited.ok()) << waited.error().describe();
    EXPECT_EQ(waited->wait().value(), code);
    EXPECT_EQ(waited->wait().value(), code);
    EXPECT_EQ(waited->try_exit_code(), code);
  }
}

TEST(PlatformProcessIdentity, NothingForAnEndedProcessOrAnIdThatNamesNone) {
  auto child = start({"exit", "0"});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  ASSERT_EQ(child->wait().value(), 0);
  // Still ours (Windows keeps the ended process known under its id while we hold it).
  EXPECT_EQ(process_identity(child->pid()), std::nullopt);
  EXPECT_EQ(process_identity(0), std::nullopt);
  EXPECT_EQ(process_identity(4294967295u), std::nullopt);
}

TEST(PlatformWatchedProcess, AnIdThatNamesNoProcessCannotBeWatched) {
  const auto watch = watch_process(0);
  ASSERT_FALSE(watch.ok());
  EXPECT_NE(watch.error().code, 0);
  EXPECT_EQ(watch.error().operation, "watch process 0");
}

}  // namespace
}  // namespace orvane::platform
