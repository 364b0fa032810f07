// Watching a process that we let go of until it ends, and reading its exit code, on Windows.
#include "platform/watched_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/win32/unique_handle.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/win32/helper_program.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

struct ExitCase {
  const char* exit_argument;
  int code;
};

const ExitCase EXIT_CASES[] = {
    {"0", 0},
    {"1", 1},
    {"95", 95},
    {"99", 99},
    {"259", 259},                 // STILL_ACTIVE: only the wait tells it from a running process
    {"3221225477", -1073741819},  // 0xC0000005, an access violation
    {"4294967295", -1},
};

TEST(Win32WatchedProcess, AReleasedProcessIsWatchedUntilItEndsWithItsOwnCode) {
  const test::TempDir temp;
  for (const auto& exit_case : EXIT_CASES) {
    SCOPED_TRACE(exit_case.exit_argument);
    const fs::path signal = temp.path() / (std::string("end ") + exit_case.exit_argument);
    std::uint32_t pid = 0;
    {
      auto child = spawn_process({test::helper_path(), {"exit-on", path_text(signal), exit_case.exit_argument}, {}});
      ASSERT_TRUE(child.ok()) << child.error().describe();
      pid = child->pid();
    }
    auto watch = watch_process(pid);
    ASSERT_TRUE(watch.ok()) << watch.error().describe();
    EXPECT_EQ(watch->pid(), pid);
    EXPECT_EQ(watch->try_end(), std::nullopt);
    temp.write(signal.filename());
    ASSERT_TRUE(test::wait_until([&] { return watch->try_end().has_value(); }));
    EXPECT_EQ(watch->try_end()->exit_code, exit_case.code);
  }
}

}  // namespace
}  // namespace orvane::platform
