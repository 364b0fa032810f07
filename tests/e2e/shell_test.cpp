/*
 * Brings up a Shell process against a chosen Engine directory, drives it through its tray, and
 * clears away what a test started. Launching goes from shell_for through launch_shell to the two
 * start methods, which differ in what they wait for. The queries and tray actions all dereference
 * `shell`, so one of the launching methods has to run first. Engines and directories are recorded
 * as a test asks for them, and TearDown works through those records.
 */
#include "e2e/shell_test.h"

#include <sys/wait.h>

#include <algorithm>

#include "e2e/shell_desktop.h"
#include "e2e/tray_panel.h"
#include "engine/engine_process.h"
#include "engine/probes.h"
#include "support/engine_dir_state.h"
#include "support/posix/process_state.h"
#include "support/tray_bus.h"
#include "support/wait.h"

namespace orvane::test {

namespace fs = std::filesystem;

// A fatal failure here makes GoogleTest skip the test body; a fixture that overrides SetUp has to
// call this one and pass its failure on.
void ShellTest::SetUp() { ASSERT_FALSE(port_in_use()) << "port 9876 is taken by someone else"; }

void ShellTest::TearDown() {
  // The Shell first, so that it launches nothing more; the Engines outlive it by design.
  shell.reset();
  for (const auto& engine : fixture_engines_) engine.end_running_launches();
  for (const auto& dir : engine_dirs_) end_processes_in(dir);
  // Looked up last, so that it finds only a holder that the two passes above left running.
  if (const auto owner = port_owner_pid()) kill_process_tree(*owner);
}

FixtureEngine& ShellTest::fixture_engine(const std::string& launches) {
  // Adding to a list moves no element, so references handed out earlier stay valid.
  return fixture_engines_.emplace_back(launches);
}

fs::path ShellTest::reference_engine_copy(const fs::path& into) {
  const fs::path engine_dir = copy_reference_engine(into);
  end_at_teardown(engine_dir);
  return engine_dir;
}

void ShellTest::end_at_teardown(const fs::path& engine_dir) { engine_dirs_.push_back(engine_dir); }

// The caller owns the result: `shell` is left alone, and TearDown does not end this one.
std::unique_ptr<ShellProcess> ShellTest::shell_for(const fs::path& engine_dir, std::vector<std::string> variables,
                                                   ShellStreams streams) const {
  variables.insert(variables.begin(), "ORVANE_ENGINE_DIR=" + engine_dir.string());
  return std::make_unique<ShellProcess>(working_dir.path(), with_desktop(std::move(variables)), ORVANE_SHELL_BINARY,
                                        streams);
}

void ShellTest::launch_shell(const fs::path& engine_dir, std::vector<std::string> variables, ShellStreams streams) {
  // The new Shell is constructed before the assignment destroys a previous one, so the two overlap
  // unless `shell` is reset first.
  shell = shell_for(engine_dir, std::move(variables), streams);
}

void ShellTest::start_shell(const fs::path& engine_dir, std::vector<std::string> variables) {
  launch_shell(engine_dir, std::move(variables));
  ASSERT_TRUE(wait_for_name(tray_item_name(*shell), true, 20s)) << stderr_text(*shell);
}

void ShellTest::start_shell_with_panel(const SniWatcher& panel, const fs::path& engine_dir) {
  launch_shell(engine_dir);
  ASSERT_EQ(panel.wait_for_registrations(1, 20s), std::vector<std::string>{tray_item_name(*shell)})
      << stderr_text(*shell);
}

std::size_t ShellTest::lines_starting(const std::string& prefix) const {
  return count_prefix(shell->stderr_lines(), prefix);
}

std::size_t ShellTest::lines_equal(const std::string& line) const {
  return static_cast<std::size_t>(std::ranges::count(shell->stderr_lines(), line));
}

bool ShellTest::shell_running() const { return process_alive(static_cast<std::uint32_t>(shell->pid())); }

bool ShellTest::shell_watches(std::uint32_t pid) const {
  return watches_process(static_cast<std::uint32_t>(shell->pid()), pid);
}

bool ShellTest::tooltip_becomes(const std::string& text, std::chrono::milliseconds deadline) const {
  return wait_until([&] { return tooltip_text(*shell) == text; }, deadline);
}

void ShellTest::choose_and_wait(const std::string& entry, const std::string& line) {
  // A failed assertion returns from this helper only, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_EQ(choose_menu_entry(*shell, entry), "");
  ASSERT_TRUE(shell->wait_for_line(line, 20s)) << stderr_text(*shell);
}

void ShellTest::quit_from_tray() {
  ASSERT_EQ(choose_menu_entry(*shell, MENU_QUIT), "");
  const auto status = shell->wait_for_exit();
  // The exit code means something only after a normal exit, so no status and death by a signal are
  // ruled out first.
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << stderr_text(*shell);
}

void end_processes_in(const fs::path& engine_dir) {
  for (const char* script : {"apply-update.mjs", "orvane-engine.mjs"})
    for (const pid_t process : processes_running(engine_dir, script)) kill_process_tree(process);
}

}  // namespace orvane::test
