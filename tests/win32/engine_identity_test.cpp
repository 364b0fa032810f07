// Telling our Engine from other programs among real processes on Windows,
// where only the program tells them apart.
#include "engine/engine_identity.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/win32/unique_handle.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/win32/helper_program.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The helper in "silent" mode started from `program`, ended with the test.
class Silent {
 public:
  explicit Silent(const fs::path& program) {
    auto child = platform::spawn_process({program, {"silent"}, {}});
    if (!child) {
      ADD_FAILURE() << child.error().describe();
      return;
    }
    pid_ = child->pid();
    process_.reset(::OpenProcess(PROCESS_TERMINATE, FALSE, pid_));
  }
  ~Silent() {
    if (process_.valid()) ::TerminateProcess(process_.get(), 1);
  }
  Silent(const Silent&) = delete;
  Silent& operator=(const Silent&) = delete;

  std::uint32_t pid() const { return pid_; }

 private:
  std::uint32_t pid_ = 0;
  platform::win32::UniqueHandle process_;
};

class Win32EngineIdentity : public testing::Test {
 protected:
  const test::TempDir temp;
  const fs::path resources = temp.path() / test::utf8_path("Orvane 星禾") / "resources";
  // Written in another case than the directory's own name, as a user may type it.
  const test::ScopedEnv engine_variable{ENGINE_DIR_VARIABLE, platform::path_text(resources / "ENGINE")};
  const EngineContext context{.port = 0, .search = path_search_inputs, .clock = platform::clock()};

  Win32EngineIdentity() { temp.write(resources / "engine" / ENGINE_SCRIPT, "// engine"); }

  fs::path helper_copy(const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(test::helper_path(), target);
    return target;
  }
};

TEST_F(Win32EngineIdentity, TheConfiguredRuntimeIsOursByItsFileAndAnotherProgramIsNot) {
  const fs::path runtime = helper_copy(resources / "runtime" / "Node22.exe");
  const test::ScopedEnv node_variable(NODE_VARIABLE, platform::path_text(resources / "RUNTIME" / "NODE22.EXE"));
  const Silent engine(runtime);
  const Silent other(test::helper_path());
  ASSERT_NE(engine.pid(), 0u);
  ASSERT_NE(other.pid(), 0u);
  EXPECT_TRUE(is_our_engine(context, engine.pid()));
  EXPECT_FALSE(is_our_engine(context, other.pid()));
  EXPECT_EQ(describe_process(other.pid()).rfind("pid=" + std::to_string(other.pid()) + " program=", 0), 0u);
}

// The system tells no other process's working directory: the file name decides alone.
TEST_F(Win32EngineIdentity, AnyProgramFileNamedNodeExeCounts) {
  const test::ScopedEnv node_variable(NODE_VARIABLE, std::nullopt);
  const Silent bundled(helper_copy(resources / "runtime" / "node.exe"));
  const Silent elsewhere(helper_copy(temp.path() / "tools" / "NODE.EXE"));
  ASSERT_NE(bundled.pid(), 0u);
  ASSERT_NE(elsewhere.pid(), 0u);
  EXPECT_TRUE(is_our_engine(context, bundled.pid()));
  EXPECT_TRUE(is_our_engine(context, elsewhere.pid()));
}

TEST_F(Win32EngineIdentity, OneGroupNameWhateverTheCaseOfTheEngineDir) {
  EXPECT_EQ(engine_group({resources / "ENGINE", "node.exe"}), engine_group({resources / "engine", "node.exe"}));
}

}  // namespace
}  // namespace orvane
