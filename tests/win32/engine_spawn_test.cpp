// Starting the Engine on Windows, as the Shell logs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_paths.h"
#include "engine/engine_process.h"
#include "engine/probes.h"
#include "platform/environment.h"
#include "platform/win32/system_error.h"
#include "support/scoped_env.h"
#include "support/capture_log.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/win32/helper_program.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// An Engine directory of a temporary tree, named by ORVANE_ENGINE_DIR; the
// runtime variable and PATH are the test's to set.
class Win32EngineSpawn : public testing::Test {
 protected:
  // The order of these members matters: engine is made from tree, and engine_variable from engine.
  // Destruction runs backwards, so the variables end before the directory they name.
  const test::TempDir tree;
  const fs::path engine = tree.write(fs::path("engine dir") / ENGINE_SCRIPT, "// engine").parent_path();
  const test::ScopedEnv engine_variable{ENGINE_DIR_VARIABLE, platform::path_text(engine)};
  // Replacing PATH keeps a node.exe installed on the machine from deciding the outcome.
  const test::ScopedEnv no_path{L"PATH", std::wstring()};
};

// The context the Shell builds for itself, which reads the variables the test set.
EngineContext shell_context() {
  return {.port = ENGINE_PORT, .search = path_search_inputs, .clock = platform::clock()};
}

// Windows words its messages in the system's language, so the expected text is asked of the system
// instead of being written out here.
std::string system_text(int code) { return platform::win32::system_error("", static_cast<DWORD>(code)).message; }

TEST_F(Win32EngineSpawn, NoRuntimeAnywhereLogsTheSystemsFileNotFound) {
  const test::ScopedEnv node_variable(NODE_VARIABLE, std::nullopt);
  const test::CapturedLog log;
  EXPECT_FALSE(spawn_engine(shell_context()));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[shell] engine spawn failed: spawn node.exe: " + system_text(2) +
                                                  " (os error 2)"});
}

TEST_F(Win32EngineSpawn, ADirectoryAsRuntimeLogsTheSystemsError) {
  const fs::path directory = tree.path() / test::utf8_path("node 星.exe");
  fs::create_directory(directory);
  const test::ScopedEnv node_variable(NODE_VARIABLE, platform::path_text(directory));
  const test::CapturedLog log;
  EXPECT_FALSE(spawn_engine(shell_context()));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "[shell] engine spawn failed: spawn " + platform::path_text(directory) + ": ";
  EXPECT_TRUE(lines[0].starts_with(prefix)) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(")")) << lines[0];
  EXPECT_EQ(lines[0].find_first_of("\r\n"), std::string::npos);
}

TEST_F(Win32EngineSpawn, BundledRuntimeIsStartedAndLoggedWithItsWindowsPaths) {
  const fs::path runtime = tree.path() / "runtime" / "node.exe";
  fs::create_directories(runtime.parent_path());
  fs::copy_file(test::helper_path(), runtime);
  const test::ScopedEnv node_variable(NODE_VARIABLE, std::nullopt);
  const test::CapturedLog log;
  auto child = spawn_engine(shell_context());
  ASSERT_TRUE(child);
  // The helper knows no mode "orvane-engine.mjs" and ends with its usage error.
  ASSERT_TRUE(test::wait_until([&] { return child->try_end().has_value(); }));
  EXPECT_EQ(child->try_end()->exit_code, 2);
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"[shell] engine spawned pid=" + std::to_string(child->pid()) +
                                     " node=" + platform::path_text(runtime) + " dir=" + platform::path_text(engine)});
}

}  // namespace
}  // namespace orvane
