// The real Shell binary and the user's log file: every line it writes there
// too, timestamped; its Engine's output there where the Shell's own streams
// go nowhere; a full log moved aside at start-up; and no log at all costing
// one line.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "e2e/tray_panel.h"
#include "engine/probes.h"
#include "platform/posix/keeper/end_record.h"
#include "support/engine_dir_state.h"
#include "support/fixture_engine.h"
#include "support/log_lines.h"
#include "support/posix/process_state.h"
#include "support/shell_process.h"
#include "support/sni_watcher.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::count_prefix;
using test::stderr_text;
using test::wait_until;

// 1048576 bytes. The rotation test writes one byte more, 1048577, so its log is over the limit by
// the smallest possible amount.
constexpr std::uintmax_t CAP = 1024 * 1024;

// Reads the file anew on each call, so a condition polled through it sees lines added since the
// last try.
std::vector<std::string> log_lines(const test::ShellProcess& shell) {
  return test::text_lines(test::read_file(shell.log_path()));
}

// The Shell's own lines: its tags, as the log should hold them after their timestamps.
std::vector<std::string> tagged(const std::vector<std::string>& lines) {
  std::vector<std::string> shell_lines;
  for (const auto& line : lines)
    if (line.starts_with("[shell] ") || line.starts_with("[svc] ") || line.starts_with("[update] "))
      shell_lines.push_back(line);
  return shell_lines;
}

// A line without a timestamp is dropped silently; a result shorter than the input is how a caller
// learns that there was one.
std::vector<std::string> stamped_texts(const std::vector<std::string>& lines) {
  std::vector<std::string> texts;
  for (const auto& line : lines)
    if (auto text = test::after_timestamp(line)) texts.push_back(*text);
  return texts;
}

std::string shown(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "\n  " + line;
  return text.empty() ? " (none)" : text;
}

// A link that cannot be read gives an empty path instead of throwing, and so compares unequal to a
// real target. The link's text is compared as it stands: `target` must be spelled as the link
// spells it.
bool is_link_to(const std::string& link, const fs::path& target) {
  std::error_code error;
  return fs::read_symlink(link, error) == target;
}

class ShellLogFile : public test::ShellTest {
 protected:
  // For tests that must prepare the log's surroundings: they fill it before the launch and pass it
  // as XDG_STATE_HOME.
  test::TempDir state;
  // One reply for each launch; the second is for the test that restarts the Engine.
  test::FixtureEngine& engine = fixture_engine(R"([{"reply":"healthy"},{"reply":"healthy"}])");
};

TEST_F(ShellLogFile, EveryLineOnStandardErrorIsInTheLogAfterATimestampTheQuitLineToo) {
  test::SniWatcher watcher;
  ASSERT_TRUE(watcher.start(true));
  ASSERT_NO_FATAL_FAILURE(start_shell_with_panel(watcher, engine.dir()));
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }, 20s)) << stderr_text(*shell);
  // A worker thread's lines as well as the event loop's.
  ASSERT_EQ(test::choose_menu_entry(*shell, test::MENU_RESTART), "");
  // Two spawn lines are the first launch and the restart. Health alone would not do here, as the
  // old Engine could still be the one answering.
  ASSERT_TRUE(wait_until([&] { return lines_starting(test::SPAWN_LINE) == 2; }, 20s)) << stderr_text(*shell);
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }, 20s));
  ASSERT_NO_FATAL_FAILURE(quit_from_tray());

  const auto on_stderr = tagged(shell->stderr_lines());
  // This and the next check keep the comparison below from passing on two empty lists.
  ASSERT_EQ(std::ranges::count(on_stderr, test::QUIT_LINE), 1) << stderr_text(*shell);
  ASSERT_GE(count_prefix(on_stderr, "[svc] "), 1u) << stderr_text(*shell);
  const auto logged = log_lines(*shell);
  // Compared as whole lists, so a line lost, doubled or out of order fails as well.
  EXPECT_EQ(stamped_texts(logged), on_stderr) << "the log:" << shown(logged);
  // Standard error was a file of the test's: nothing but the Shell's lines went to the log.
  EXPECT_EQ(stamped_texts(logged).size(), logged.size()) << "the log:" << shown(logged);
}

TEST_F(ShellLogFile, WithItsStreamsClosedTheEngineThroughItsKeeperWritesIntoTheLog) {
  launch_shell(test::REFERENCE_ENGINE, {}, test::ShellStreams::closed);
  // The Engine's own line is looked for without removing a timestamp, since the Engine writes
  // straight to the file.
  const auto listening = [&] {
    const auto lines = log_lines(*shell);
    return std::any_of(lines.begin(), lines.end(),
                       [](const auto& line) { return line.starts_with("orvane-engine ") && line.ends_with(")"); });
  };
  ASSERT_TRUE(wait_until(listening, 20s)) << "the log:" << shown(log_lines(*shell));
  const auto pid = port_owner_pid();
  ASSERT_TRUE(pid);
  const auto keeper = test::parent_of(*pid);
  ASSERT_TRUE(keeper);
  std::error_code error;
  // The parent's exe link names the program it runs, which tells a keeper from the Shell itself.
  // An unreadable link gives an empty name and fails.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*keeper) + "/exe", error).filename(),
            platform::posix::end_record::KEEPER_NAME);
  const std::string engine_fds = "/proc/" + std::to_string(*pid) + "/fd/";
  EXPECT_TRUE(is_link_to(engine_fds + "1", shell->log_path()) && is_link_to(engine_fds + "2", shell->log_path()));

  // The Shell's own lines once each, timestamped: standard error is the log itself now.
  const auto logged = log_lines(*shell);
  // One stamped and no bare spawn line: had the Shell also written to its standard error, now the
  // log, the line would be there a second time without a timestamp.
  EXPECT_EQ(count_prefix(stamped_texts(logged), test::SPAWN_LINE), 1u) << "the log:" << shown(logged);
  EXPECT_EQ(count_prefix(logged, test::SPAWN_LINE), 0u) << "the log:" << shown(logged);
  EXPECT_TRUE(shell->stderr_lines().empty());
}

TEST_F(ShellLogFile, AtStartUpALogOverTheCapBecomesTheRotatedOneReplacingIt) {
  const fs::path directory = state.path() / "orvane";
  const std::string full(CAP + 1, 'x');
  state.write("orvane/orvane.log", full);
  state.write("orvane/orvane.log.1", "an older log\n");
  launch_shell(engine.dir(), {"XDG_STATE_HOME=" + state.path().string()});
  ASSERT_TRUE(shell->wait_for_line(test::SPAWN_LINE, 20s)) << stderr_text(*shell);

  // The line seen on standard error need not have reached the log yet, hence the wait.
  const auto spawned_logged = [&] { return count_prefix(stamped_texts(log_lines(*shell)), test::SPAWN_LINE) == 1; };
  EXPECT_TRUE(wait_until(spawned_logged)) << "the log:" << shown(log_lines(*shell));
  EXPECT_EQ(test::read_file(directory / "orvane.log.1"), full);
  // Holds only while no start-up line contains an x, as "exit 99" would.
  EXPECT_EQ(test::read_file(directory / "orvane.log").find('x'), std::string::npos);
}

TEST_F(ShellLogFile, ALogThatCannotBeMadeCostsOneLineAndTheShellRunsOn) {
  // A plain file in the directory's place makes the open fail whoever runs the test; permission
  // bits would not stop root.
  state.write("orvane", "a file where the log's directory should be");
  launch_shell(engine.dir(), {"XDG_STATE_HOME=" + state.path().string()});
  ASSERT_TRUE(shell->wait_for_line(test::SPAWN_LINE, 20s)) << stderr_text(*shell);
  ASSERT_TRUE(wait_until([] { return engine_healthy(); }, 20s)) << stderr_text(*shell);

  const auto lines = shell->stderr_lines();
  EXPECT_EQ(count_prefix(lines, "[shell] no log file: "), 1u) << stderr_text(*shell);
  EXPECT_EQ(count_prefix(lines, "[shell] no log file: open " + (state.path() / "orvane/orvane.log").string()), 1u)
      << stderr_text(*shell);
  // "[shell] no log file: " does not match this prefix, so the failure line is not counted here.
  EXPECT_EQ(count_prefix(lines, "[shell] log file"), 0u) << stderr_text(*shell);
}

}  // namespace
}  // namespace orvane
