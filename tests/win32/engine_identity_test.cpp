// Telling our Engine from other programs among real processes on Windows,
// where the program and its command line tell them apart.
#include "engine/process_description.h"
#include "engine/engine_group.h"
#include "engine/engine_identity.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/win32/unique_handle.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/win32/helper_program.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The helper started from `program` with `arguments` in `directory`, ended
// with the test. Wine now and then fails to start a program it was just given
// a copy of; a start that fails is tried once more.
class Started {
 public:
  Started(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& directory) {
    const platform::LaunchSpec launch{program, arguments, directory};
    auto child = platform::spawn_process(launch);
    if (!child) child = platform::spawn_process(launch);
    if (!child) {
      ADD_FAILURE() << child.error().describe();
      return;
    }
    pid_ = child->pid();
    process_.reset(::OpenProcess(PROCESS_TERMINATE, FALSE, pid_));
  }
  ~Started() {
    if (process_.valid()) ::TerminateProcess(process_.get(), 1);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  std::uint32_t pid() const { return pid_; }

 private:
  std::uint32_t pid_ = 0;
  platform::win32::UniqueHandle process_;
};

class Win32EngineIdentity : public testing::Test {
 protected:
  const test::TempDir temp;
  const fs::path resources = temp.path() / test::utf8_path("Orvane 星禾") / "resources";
  const fs::path engine_dir = resources / "engine";
  // Written in another case than the directory's own name, as a user may type it.
  const test::ScopedEnv engine_variable{ENGINE_DIR_VARIABLE, platform::path_text(resources / "ENGINE")};
  const EngineContext context{.port = 0, .search = path_search_inputs, .clock = platform::clock()};

  // The helper's stand-in Engine stays where the script says so.
  Win32EngineIdentity() { temp.write(engine_dir / ENGINE_SCRIPT, "silent"); }

  fs::path helper_copy(const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(test::helper_path(), target);
    return target;
  }
};

TEST_F(Win32EngineIdentity, TheConfiguredRuntimeStartedAsWeStartItIsOursAndAnotherProgramIsNot) {
  const fs::path runtime = helper_copy(resources / "runtime" / "Node22.exe");
  const test::ScopedEnv node_variable(NODE_VARIABLE, platform::path_text(resources / "RUNTIME" / "NODE22.EXE"));
  const Started engine(runtime, ENGINE_ARGUMENTS, engine_dir);
  const Started other(test::helper_path(), {"silent"}, {});
  ASSERT_NE(engine.pid(), 0u);
  ASSERT_NE(other.pid(), 0u);
  EXPECT_TRUE(is_our_engine(context, engine.pid()));
  EXPECT_FALSE(is_our_engine(context, other.pid()));
  EXPECT_EQ(describe_process(other.pid()).rfind("pid=" + std::to_string(other.pid()) + " program=", 0), 0u);
}

// The system tells no other process's working directory: the runtime's own
// file and the arguments decide, as the Shell's launch would give them.
TEST_F(Win32EngineIdentity, OnlyTheRuntimeTheLaunchRunsStartedAsWeStartItCounts) {
  const test::ScopedEnv node_variable(NODE_VARIABLE, std::nullopt);
  const fs::path bundled = helper_copy(resources / "runtime" / "node.exe");
  const Started engine(bundled, ENGINE_ARGUMENTS, engine_dir);
  const Started other_arguments(bundled, {"silent", ENGINE_SCRIPT}, engine_dir);
  const Started elsewhere(helper_copy(temp.path() / "tools" / "NODE.EXE"), ENGINE_ARGUMENTS, engine_dir);
  ASSERT_NE(engine.pid(), 0u);
  ASSERT_NE(other_arguments.pid(), 0u);
  ASSERT_NE(elsewhere.pid(), 0u);
  EXPECT_TRUE(is_our_engine(context, engine.pid()));
  EXPECT_FALSE(is_our_engine(context, other_arguments.pid()));
  EXPECT_FALSE(is_our_engine(context, elsewhere.pid()));
}

TEST_F(Win32EngineIdentity, OneGroupNameWhateverTheCaseOfTheEngineDir) {
  EXPECT_EQ(engine_group({resources / "ENGINE", "node.exe"}), engine_group({resources / "engine", "node.exe"}));
}

}  // namespace
}  // namespace orvane
