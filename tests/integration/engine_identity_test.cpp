// Telling our Engine from other programs among real processes.
#include "engine/engine_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "platform/process.h"
#include "support/posix/process_state.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

const fs::path TEST_CHILD = ORVANE_TEST_CHILD;
// Debian's own: a python3 found on PATH may be a wrapper script that runs it later.
const fs::path SYSTEM_PYTHON = "/usr/bin/python3";
// An Engine that only stays: these tests need its process, not its port.
constexpr const char* IDLE_ENGINE = "setInterval(() => {}, 1 << 30);\n";

class EngineIdentityTest : public testing::Test {
 protected:
  const test::TempDir temp;
  const fs::path engine_dir = temp.path() / "resources" / "engine";
  const test::ScopedEnv engine_variable{ENGINE_DIR_VARIABLE, platform::path_text(engine_dir)};
  const test::ScopedEnv node_variable{NODE_VARIABLE, std::nullopt};
  test::KillPidsAtEnd cleanup;
  const EngineContext context{.port = 0, .search = path_search_inputs, .clock = platform::clock()};

  EngineIdentityTest() { temp.write("resources/engine/" + std::string(ENGINE_SCRIPT), IDLE_ENGINE); }

  // Starts `program` in `directory`; its pid, or 0 when it cannot start.
  std::uint32_t start(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& directory) {
    auto child = platform::spawn_process({program, arguments, directory});
    if (!child) {
      ADD_FAILURE() << child.error().describe();
      return 0;
    }
    cleanup.add(child->pid());
    return child->pid();
  }
};

TEST_F(EngineIdentityTest, TheRuntimeInTheEngineDirIsOursAndNothingElse) {
  const auto paths = resolve_paths(context);
  ASSERT_TRUE(paths.has_value());
  ASSERT_EQ(paths->node, platform::node_runtime_file_name());  // the bare name, through the search
  const std::uint32_t engine = start(paths->node, {ENGINE_SCRIPT}, engine_dir);
  temp.write(std::string("elsewhere/") + ENGINE_SCRIPT, IDLE_ENGINE);
  const std::uint32_t elsewhere = start(paths->node, {ENGINE_SCRIPT}, temp.path() / "elsewhere");
  const std::uint32_t test_child = start(TEST_CHILD, {"sleep"}, engine_dir);
  const std::uint32_t server = start(SYSTEM_PYTHON, {"-m", "http.server", "0", "--bind", "127.0.0.1"}, engine_dir);
  ASSERT_TRUE(engine && elsewhere && test_child && server);

  EXPECT_TRUE(is_our_engine(context, engine));
  EXPECT_FALSE(is_our_engine(context, elsewhere));
  EXPECT_FALSE(is_our_engine(context, test_child));
  EXPECT_FALSE(is_our_engine(context, server));
  EXPECT_FALSE(is_our_engine(context, 0));
  const std::string server_program = platform::path_text(platform::process_identity(server).value().executable);
  EXPECT_NE(server_program.find("python"), std::string::npos) << server_program;
  EXPECT_EQ(describe_process(server), "pid=" + std::to_string(server) + " program=" + server_program);
}

// The decision follows the directory that the Shell finds now.
TEST_F(EngineIdentityTest, AnEngineOfADirectoryNoLongerFoundIsNotOurs) {
  const std::uint32_t engine = start(platform::node_runtime_file_name(), {ENGINE_SCRIPT}, engine_dir);
  ASSERT_NE(engine, 0u);
  ASSERT_TRUE(is_our_engine(context, engine));
  fs::remove(engine_dir / ENGINE_SCRIPT);
  EXPECT_FALSE(is_our_engine(context, engine));
}

TEST_F(EngineIdentityTest, AConfiguredRuntimeIsKnownByItsFileThroughALink) {
  const fs::path link = temp.path() / "runtime link";
  fs::create_symlink(TEST_CHILD, link);
  const test::ScopedEnv configured{NODE_VARIABLE, platform::path_text(link)};
  const std::uint32_t runtime = start(link, {"sleep"}, engine_dir);
  const std::uint32_t elsewhere = start(link, {"sleep"}, temp.path());
  ASSERT_TRUE(runtime && elsewhere);
  EXPECT_TRUE(is_our_engine(context, runtime));
  EXPECT_FALSE(is_our_engine(context, elsewhere));
}

// Every Shell must reach the same group, however it was pointed at the directory.
TEST_F(EngineIdentityTest, OneGroupNameForEverySpellingOfTheEngineDir) {
  const fs::path link = temp.path() / "link to engine";
  fs::create_directory_symlink(engine_dir, link);
  const std::string name = engine_group_name(fs::canonical(engine_dir));
  for (const fs::path& spelling : {engine_dir, link, engine_dir / "", engine_dir / ".." / "engine"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(engine_group({spelling, "node"}), name);
  }
  EXPECT_NE(engine_group({temp.path(), "node"}), name);
}

}  // namespace
}  // namespace orvane
