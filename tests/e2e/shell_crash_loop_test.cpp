// An Engine that asks for a restart (exit 99) over and over: the Shell keeps
// up, and each relaunch gives back what the previous one took.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "platform/posix/proc.h"
#include "support/fixture_engine.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::stderr_text;

constexpr std::size_t WARM_UP_RESTARTS = 5;
constexpr std::size_t RESTARTS = 50;
// Threads and descriptors come back exactly; the slack is for the toolkit's
// own pool threads and descriptors, which come and go on their own.
constexpr long THREAD_SLACK = 2;
constexpr long DESCRIPTOR_SLACK = 1;
// Far below any buffer or stack a restart could leak, far above the toolkit's drift.
constexpr long RSS_GROWTH_PER_RESTART_KIB = 64;

// What the Shell holds at one moment.
struct Holdings {
  long rss_kib = 0;
  long threads = 0;
  long descriptors = 0;
  long zombie_children = 0;
};

// The value of "Name:" in /proc/PID/status, in its own unit.
long status_field(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1));
  return -1;
}

long count_entries(const fs::path& dir) {
  std::error_code error;
  return std::distance(fs::directory_iterator(dir, error), fs::directory_iterator());
}

// Children of `parent` that have ended and were never waited for.
long zombie_children(pid_t parent) {
  return std::ranges::count_if(platform::posix::list_process_ids(), [parent](pid_t pid) {
    const auto status = platform::posix::read_process_status(pid);
    return status && status->state == 'Z' && status->parent == parent;
  });
}

Holdings holdings_of(pid_t pid) {
  return {.rss_kib = status_field(pid, "VmRSS"),
          .threads = status_field(pid, "Threads"),
          .descriptors = count_entries("/proc/" + std::to_string(pid) + "/fd"),
          .zombie_children = zombie_children(pid)};
}

std::ostream& operator<<(std::ostream& out, const Holdings& h) {
  return out << "RSS " << h.rss_kib << " KiB, " << h.threads << " threads, " << h.descriptors << " descriptors, "
             << h.zombie_children << " zombie children";
}

class ShellCrashLoop : public test::ShellTest {
 protected:
  // Taken just after launch number `launch` listens, while the monitor waits
  // for its end: the same moment of the cycle every time. The least of five
  // cycles, so that a passing spike (a probe's socket, a launch's pipe) is not
  // taken for growth.
  Holdings holdings_after_launch(std::size_t launch) {
    Holdings least{.rss_kib = LONG_MAX, .threads = LONG_MAX, .descriptors = LONG_MAX, .zombie_children = LONG_MAX};
    for (std::size_t cycle = launch; cycle < launch + 5; ++cycle) {
      // A relaunch takes Node's start and the Engine's short life.
      if (!engine.wait_for("ready", cycle + 1, RESTARTS * 2s)) return {};
      const Holdings now = holdings_of(shell->pid());
      least = {std::min(least.rss_kib, now.rss_kib), std::min(least.threads, now.threads),
               std::min(least.descriptors, now.descriptors), std::min(least.zombie_children, now.zombie_children)};
    }
    return least;
  }

  // The first launch serves for a moment, so that the start-up watch finds
  // the port, finishes and has ended before anything is measured; every
  // later launch listens, and asks for a restart soon after.
  test::FixtureEngine& engine = fixture_engine(
      R"([{"reply":"healthy","exit_code":99,"exit_after_ms":1500},{"reply":"none","exit_code":99,"exit_after_ms":200}])");
};

TEST_F(ShellCrashLoop, FiftyRestartsLeaveNoThreadDescriptorZombieOrMemoryBehind) {
  launch_shell(engine.dir());
  const Holdings early = holdings_after_launch(WARM_UP_RESTARTS);
  ASSERT_GT(early.threads, 0) << "no relaunch after " << WARM_UP_RESTARTS << " restarts;" << stderr_text(*shell);
  const Holdings late = holdings_after_launch(RESTARTS);
  ASSERT_GT(late.threads, 0) << "the Shell stopped relaunching;" << stderr_text(*shell);

  const auto restarts = lines_equal(test::RESTART_LINE);
  EXPECT_GE(restarts, RESTARTS);
  SCOPED_TRACE(testing::Message() << "after " << WARM_UP_RESTARTS << " restarts: " << early << "; after " << RESTARTS
                                  << ": " << late);
  EXPECT_LE(late.threads, early.threads + THREAD_SLACK);
  EXPECT_LE(late.descriptors, early.descriptors + DESCRIPTOR_SLACK);
  // No Engine is the Shell's child, and no keeper that ended may linger.
  EXPECT_LE(late.zombie_children, 1);
  EXPECT_LE(late.rss_kib - early.rss_kib, RSS_GROWTH_PER_RESTART_KIB * static_cast<long>(RESTARTS - WARM_UP_RESTARTS));
}

}  // namespace
}  // namespace orvane
