// The fixture the end-to-end tests start from: port 9876 to the test alone, a
// working directory, the Shell under test, and every Engine the test leaves
// behind removed at its end, the Shell gone first.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "support/fixture_engine.h"
#include "support/shell_process.h"
#include "support/sni_watcher.h"
#include "support/temp_dir.h"

namespace orvane::test {

class ShellTest : public testing::Test {
 protected:
  // Fails the test when something already holds the port.
  void SetUp() override;
  // Ends the Shell, then the fixture Engines' launches, the processes of the
  // Engine directories the test named, and whatever holds the port.
  void TearDown() override;

  // A fixture Engine whose launches are ended at teardown.
  FixtureEngine& fixture_engine(const std::string& launches);
  // A copy of the reference Engine in `into`/engine, whose processes are ended at teardown.
  std::filesystem::path reference_engine_copy(const std::filesystem::path& into);
  // Ends, at teardown, the Engines and update scripts that run in `engine_dir`.
  void end_at_teardown(const std::filesystem::path& engine_dir);

  // A Shell started in the working directory, pointed at the Engine in `engine_dir`, with `variables` besides.
  std::unique_ptr<ShellProcess> shell_for(const std::filesystem::path& engine_dir,
                                          std::vector<std::string> variables = {},
                                          ShellStreams streams = ShellStreams::error_in_file) const;
  // Starts `shell` that way, and waits for nothing.
  void launch_shell(const std::filesystem::path& engine_dir, std::vector<std::string> variables = {},
                    ShellStreams streams = ShellStreams::error_in_file);
  // Starts `shell` and waits until its tray icon is on the bus. The Shell
  // builds its tray last, once it has decided what to do with the port.
  void start_shell(const std::filesystem::path& engine_dir, std::vector<std::string> variables = {});
  // Starts `shell` and waits until its icon, and no other, has registered with `panel`.
  void start_shell_with_panel(const SniWatcher& panel, const std::filesystem::path& engine_dir);

  // How many lines the Shell has written so far that start with `prefix`, or are `line`.
  std::size_t lines_starting(const std::string& prefix) const;
  std::size_t lines_equal(const std::string& line) const;
  bool shell_running() const;
  // Asked only once the Shell is done deciding, as a watch is opened before the checks that may drop it.
  bool shell_watches(std::uint32_t pid) const;
  bool tooltip_becomes(const std::string& text, std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;
  // Chooses the tray menu's `entry` and waits for the line that starts with `line`.
  void choose_and_wait(const std::string& entry, const std::string& line);
  // Quits from the tray and waits for the Shell to end with code 0.
  void quit_from_tray();

  TempDir working_dir;
  std::unique_ptr<ShellProcess> shell;

 private:
  std::list<FixtureEngine> fixture_engines_;  // a list: the tests hold references to them
  std::vector<std::filesystem::path> engine_dirs_;
};

// Ends the Engines and update scripts that run in `engine_dir`, each with its tree.
void end_processes_in(const std::filesystem::path& engine_dir);

}  // namespace orvane::test
