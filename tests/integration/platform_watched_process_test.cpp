// Watching a process that we did not start, or have let go, until it ends.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/process.h"
#include "platform/watched_process.h"
#include "support/posix/process_state.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path TEST_CHILD = ORVANE_TEST_CHILD;

TEST(PlatformWatchedProcess, WatchesAProcessThatAnotherStartedUntilItEnds) {
  const test::TempDir temp;
  const fs::path file = temp.path() / "pids";
  auto child = spawn_process({TEST_CHILD, {"orphan", file.string()}, {}});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  test::KillPidsAtEnd cleanup;
  cleanup.add(child->pid());
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(file); }));
  std::uint32_t parent = 0;
  std::uint32_t orphan = 0;
  std::istringstream(test::read_file(file)) >> parent >> orphan;
  cleanup.add(orphan);

  auto watch = watch_process(orphan);
  ASSERT_TRUE(watch.ok()) << watch.error().describe();
  EXPECT_EQ(watch->pid(), orphan);
  EXPECT_EQ(watch->try_end(), std::nullopt);
  ::kill(static_cast<pid_t>(orphan), SIGTERM);
  ASSERT_TRUE(test::wait_until([&] { return watch->try_end().has_value(); }));
  EXPECT_EQ(watch->try_end()->exit_code, std::nullopt);  // only its parent may know it
}

TEST(PlatformWatchedProcess, WatchesAChildThatWeReleasedUntilItEnds) {
  std::uint32_t pid = 0;
  {
    auto child = spawn_process({TEST_CHILD, {"sleep"}, {}});
    ASSERT_TRUE(child.ok()) << child.error().describe();
    pid = child->pid();
  }
  test::KillPidsAtEnd cleanup;
  cleanup.add(pid);
  auto watch = watch_process(pid);
  ASSERT_TRUE(watch.ok()) << watch.error().describe();
  EXPECT_EQ(watch->try_end(), std::nullopt);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  EXPECT_TRUE(test::wait_until([&] { return watch->try_end().has_value(); }));
}

TEST(PlatformWatchedProcess, TheOsCodeTellsAReapedIdFromAnImpossibleOne) {
  auto ended = spawn_process({TEST_CHILD, {"exit", "0"}, {}});
  ASSERT_TRUE(ended.ok()) << ended.error().describe();
  const std::uint32_t reaped = ended->pid();
  ASSERT_EQ(ended->wait().value(), 0);
  const struct {
    std::uint32_t pid;
    int code;
  } cases[] = {{reaped, ESRCH}, {0, EINVAL}, {4294967295u, EINVAL}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.pid);
    const auto watch = watch_process(test.pid);
    ASSERT_FALSE(watch.ok());
    EXPECT_EQ(watch.error().code, test.code);
    EXPECT_EQ(watch.error().operation, "watch process " + std::to_string(test.pid));
  }
}

// What the pid-reuse check below found; 0 when all held.
enum ReuseResult {
  HELD = 0,
  WATCH_FAILED = 10,
  ENDED_TOO_SOON,
  END_NOT_SEEN,
  END_LOST_AFTER_REAP,
  PID_NOT_REUSED,
  END_LOST_AFTER_REUSE,
  NEW_PROCESS_NOT_WATCHABLE,
  NO_NAMESPACE = 77,
};

[[noreturn]] void sleep_forever() {
  for (;;) ::pause();
}

// The next process started in our pid namespace gets `pid`.
bool hand_out_next(pid_t pid) {
  std::ofstream last("/proc/sys/kernel/ns_last_pid");
  last << pid - 1;
  last.close();
  return static_cast<bool>(last);
}

// The old watch still reports the end, while the new process, running, can be watched in its own right.
int check_after_reuse(WatchedProcess& watch, pid_t first, pid_t second) {
  if (second != first) return PID_NOT_REUSED;
  if (!watch.try_end()) return END_LOST_AFTER_REUSE;
  auto fresh = watch_process(static_cast<std::uint32_t>(second));
  if (!fresh || fresh->try_end()) return NEW_PROCESS_NOT_WATCHABLE;
  return HELD;
}

// Runs as pid 1 of a pid namespace of its own, where nothing else takes pids:
// watches a process, lets it end and be reaped, and gives its pid to a new one.
int watch_across_pid_reuse() {
  const pid_t first = ::fork();
  if (first == 0) sleep_forever();
  auto watch = watch_process(static_cast<std::uint32_t>(first));
  if (!watch) return WATCH_FAILED;
  if (watch->try_end()) return ENDED_TOO_SOON;
  ::kill(first, SIGKILL);
  // Seen while it is a zombie, before anyone reaps it.
  if (!test::wait_until([&] { return watch->try_end().has_value(); })) return END_NOT_SEEN;
  ::waitpid(first, nullptr, 0);
  if (!watch->try_end()) return END_LOST_AFTER_REAP;
  if (!hand_out_next(first)) return PID_NOT_REUSED;
  const pid_t second = ::fork();
  if (second == 0) sleep_forever();
  const int result = check_after_reuse(*watch, first, second);
  ::kill(second, SIGKILL);
  ::waitpid(second, nullptr, 0);
  return result;
}

// A forked copy of this test makes the namespace; its first child is pid 1
// there, and ends (with the namespace) should the copy be killed.
[[noreturn]] void in_new_pid_namespace(int (*body)()) {
  if (::unshare(CLONE_NEWPID) != 0) ::_exit(NO_NAMESPACE);
  const pid_t init = ::fork();
  if (init == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(init, &status, 0);
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
}

TEST(PlatformWatchedProcess, AWatchStaysWithItsProcessWhenANewOneGetsTheSamePid) {
  const pid_t copy = ::fork();
  ASSERT_GE(copy, 0);
  if (copy == 0) in_new_pid_namespace(watch_across_pid_reuse);
  std::optional<int> status;
  test::wait_until(
      [&] {
        int raw = 0;
        if (::waitpid(copy, &raw, WNOHANG) == copy) status = raw;
        return status.has_value();
      },
      20s);
  if (!status) {
    ::kill(copy, SIGKILL);  // and with it the namespace and everything in it
    ::waitpid(copy, nullptr, 0);
    FAIL() << "the pid reuse check did not finish";
  }
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  if (WEXITSTATUS(*status) == NO_NAMESPACE) GTEST_SKIP() << "no pid namespace can be made here";
  EXPECT_EQ(WEXITSTATUS(*status), HELD);
}

}  // namespace
}  // namespace orvane::platform
