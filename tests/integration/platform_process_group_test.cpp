// Killing a launched process with everything it started, orphans included, and nothing else.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/posix/process_state.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using test::has_ended;

const fs::path TEST_CHILD = ORVANE_TEST_CHILD;
const std::string GROUP = "orvane-test-group";

// The two pids ("CHILD GRANDCHILD") that the test child writes in "tree" and "orphan" mode.
struct Pair {
  std::uint32_t child = 0;
  std::uint32_t grandchild = 0;
};

// A test child in `mode` with its grandchild, both killed at the end if still running.
class ChildWithGrandchild {
 public:
  explicit ChildWithGrandchild(const std::string& mode) {
    const fs::path file = temp_.path() / "pids";
    auto child = spawn_process({TEST_CHILD, {mode, file.string()}, {}, GROUP});
    if (!child) {
      ADD_FAILURE() << child.error().describe();
      return;
    }
    child_.emplace(std::move(*child));
    cleanup_.add(child_->pid());
    if (!test::wait_until([&] { return fs::exists(file); })) return;
    std::istringstream(test::read_file(file)) >> pids_.child >> pids_.grandchild;
    cleanup_.add(pids_.grandchild);
  }

  bool started() const { return child_ && pids_.grandchild != 0; }
  ChildProcess& child() { return *child_; }
  const Pair& pids() const { return pids_; }

 private:
  const test::TempDir temp_;
  std::optional<ChildProcess> child_;
  Pair pids_;
  test::KillPidsAtEnd cleanup_;
};

TEST(PlatformProcessGroup, EndsTheSessionLeaderWithItsDescendantsAndItsOrphans) {
  for (const char* mode : {"tree", "orphan"}) {
    SCOPED_TRACE(mode);
    ChildWithGrandchild engine(mode);
    ASSERT_TRUE(engine.started());
    ASSERT_EQ(engine.pids().child, engine.child().pid());
    const auto grandchild = static_cast<pid_t>(engine.pids().grandchild);
    ASSERT_EQ(::getsid(grandchild), static_cast<pid_t>(engine.child().pid()));
    if (std::string(mode) == "orphan") {
      // Out of the tree: only its session still ties it to the child.
      ASSERT_TRUE(test::wait_until([&] { return test::parent_of(engine.pids().grandchild) != engine.child().pid(); }));
    }

    kill_process_group(engine.child().pid(), GROUP);

    EXPECT_TRUE(has_ended(engine.pids().grandchild));
    EXPECT_EQ(engine.child().wait().value(), 128 + SIGKILL);
  }
}

TEST(PlatformProcessGroup, LeavesProcessesOfOtherSessionsAlone) {
  ChildWithGrandchild engine("orphan");
  ASSERT_TRUE(engine.started());
  auto stranger = spawn_process({TEST_CHILD, {"sleep"}, {}});  // a session of its own, as every launch
  ASSERT_TRUE(stranger.ok()) << stranger.error().describe();
  test::KillPidsAtEnd cleanup;
  cleanup.add(stranger->pid());

  kill_process_group(engine.child().pid(), GROUP);

  EXPECT_TRUE(has_ended(engine.pids().grandchild));
  EXPECT_EQ(stranger->try_exit_code(), std::nullopt);
  EXPECT_EQ(::kill(static_cast<pid_t>(stranger->pid()), 0), 0);
  EXPECT_EQ(::kill(::getpid(), 0), 0);
}

TEST(PlatformProcessGroup, AProcessThatLeadsNoSessionTakesOnlyItsOwnTree) {
  ChildWithGrandchild engine("orphan");
  ASSERT_TRUE(engine.started());

  // The orphan shares the child's session without leading it.
  kill_process_group(engine.pids().grandchild, GROUP);

  EXPECT_TRUE(has_ended(engine.pids().grandchild));
  EXPECT_EQ(engine.child().try_exit_code(), std::nullopt);
}

// Waits at most 10 s for one byte to arrive through `pipe`; true when it did.
bool byte_arrives(int pipe) {
  pollfd entry{.fd = pipe, .events = POLLIN, .revents = 0};
  char byte = 0;
  return ::poll(&entry, 1, 10000) == 1 && ::read(pipe, &byte, 1) == 1;
}

// In a forked copy of this test: it leads a session, and a grandchild of its
// own, reparented away and with a process group of its own, asks to kill that
// session. Only the guard against our own session refuses here: the leader
// is not the caller's ancestor any more, nor its process group.
[[noreturn]] void session_leader_that_a_member_aims_at() {
  ::setsid();
  int ends[2];
  if (::pipe(ends) != 0) ::_exit(3);
  const pid_t leader = ::getpid();
  if (::fork() == 0) {
    const pid_t middle = ::getpid();
    if (::fork() == 0) {
      ::setpgid(0, 0);
      test::wait_until([&] { return ::getppid() != middle; });
      kill_process_group(static_cast<std::uint32_t>(leader), GROUP);
      ::_exit(::write(ends[1], "k", 1) == 1 ? 0 : 3);
    }
    ::_exit(0);
  }
  ::wait(nullptr);
  ::_exit(byte_arrives(ends[0]) ? 0 : 1);
}

// Every process of session `session`, from /proc: what a failed run leaves behind.
std::vector<pid_t> session_members(pid_t session) {
  std::vector<pid_t> members;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stoi(name));
    if (::getsid(pid) == session) members.push_back(pid);
  }
  return members;
}

TEST(PlatformProcessGroup, NeverAimsAtTheCallersOwnSession) {
  const pid_t copy = ::fork();
  ASSERT_GE(copy, 0);
  if (copy == 0) session_leader_that_a_member_aims_at();
  std::optional<int> status;
  test::wait_until(
      [&] {
        int raw = 0;
        if (::waitpid(copy, &raw, WNOHANG | WUNTRACED) == copy) status = raw;
        return status.has_value();
      },
      std::chrono::seconds(15));
  for (const pid_t member : session_members(copy)) ::kill(member, SIGKILL);
  if (!status || WIFSTOPPED(*status)) ::waitpid(copy, nullptr, 0);
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(WIFSTOPPED(*status)) << "kill_process_group stopped its caller's session";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
}  // namespace orvane::platform
