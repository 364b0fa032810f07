// The Shell installed into a directory inside a clone of the sources, as the
// run command does: its own search finds the Engine installed beside it before
// the clone's resources/engine, which lies within its reach too, so an Engine
// update changes the installed copy and leaves the sources as they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/shell_desktop.h"
#include "e2e/shell_lines.h"
#include "e2e/shell_test.h"
#include "engine/probes.h"
#include "platform/process.h"
#include "support/engine_dir_state.h"
#include "support/http.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::stderr_text;

// The entries of `after` that are not in `before` as they were, and those gone from it.
std::vector<std::string> changed_entries(const test::Tree& before, const test::Tree& after) {
  std::vector<std::string> changed;
  for (const auto& [path, content] : after)
    if (!before.contains(path) || before.at(path) != content) changed.push_back(path);
  for (const auto& entry : before)
    if (!after.contains(entry.first)) changed.push_back(entry.first + " (gone)");
  return changed;
}

class InstalledInAClone : public test::ShellTest {
 protected:
  // Whichever copy the Engine ran from, it is removed at the end.
  InstalledInAClone() { end_at_teardown(installed_engine); }

  const fs::path clone = working_dir.path() / "clone";
  const fs::path source_engine = reference_engine_copy(clone / "resources");
  // The executable's directory is five levels below the clone, within the six
  // the search climbs: without the installed Engine it would find the clone's.
  const fs::path prefix = clone / "build" / "run" / "install";
  const fs::path binary = prefix / "lib" / "orvane" / "orvane";
  const fs::path installed_engine = prefix / "lib" / "orvane" / "resources" / "engine";
};

TEST_F(InstalledInAClone, AnEngineUpdateChangesOnlyTheInstalledCopy) {
  const auto installed = platform::run_and_capture(
      ORVANE_CMAKE_COMMAND, {"--install", ORVANE_BUILD_DIR, "--prefix", prefix.string()});
  ASSERT_TRUE(installed.ok()) << installed.error().describe();
  ASSERT_TRUE(fs::exists(binary) && fs::exists(installed_engine / "orvane-engine.mjs")) << installed.value();
  const test::Tree sources = test::snapshot(source_engine);

  // Started from the clone's top, as the run command starts it.
  shell = std::make_unique<test::ShellProcess>(clone, test::with_desktop(), binary);
  ASSERT_TRUE(test::wait_until([&] { return test::serving_from(installed_engine); }, 20s))
      << "not the installed Engine;" << stderr_text(*shell);
  const std::string reply = test::http_exchange(ENGINE_PORT, test::http_request("POST", "/api/update"));
  ASSERT_TRUE(reply.starts_with("HTTP/1.1 202")) << reply;
  ASSERT_TRUE(shell->wait_for_line(test::COMMIT_LINE, 60s)) << stderr_text(*shell);

  EXPECT_NE(test::read_file(installed_engine / "package.json").find(R"("version": "1.0.1")"), std::string::npos);
  EXPECT_TRUE(test::serving_from(installed_engine));
  EXPECT_EQ(changed_entries(sources, test::snapshot(source_engine)), std::vector<std::string>{})
      << "the update wrote into the sources";
}

}  // namespace
}  // namespace orvane
