// Telling our Engine from other programs among real processes.
#include "engine/process_description.h"
#include "engine/engine_group.h"
#include "engine/engine_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/program_file.h"
#include "support/posix/process_state.h"
#include "support/posix/unnamable_directory.h"
#include "support/runtime_copy.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"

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

  // Starts `program` in `directory` and waits until its command line shows;
  // its pid, or 0 when it cannot start.
  std::uint32_t start(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& directory) {
    auto child = platform::spawn_process({program, arguments, directory});
    if (!child) {
      ADD_FAILURE() << child.error().describe();
      return 0;
    }
    cleanup.add(child->pid());
    EXPECT_TRUE(test::wait_for_command_line(child->pid())) << program;
    return child->pid();
  }

  // The file that the launch runs for the runtime's bare name.
  static fs::path runtime_file() {
    return fs::canonical(platform::program_file(platform::node_runtime_file_name()).value());
  }
};

// Processes that may hold the Engine port, and whether each is our Engine.
struct Candidate {
  const char* name;
  fs::path program;
  std::vector<std::string> arguments;
  fs::path directory;
  bool ours;
};

TEST_F(EngineIdentityTest, OnlyOurRuntimeStartedAsWeStartItInTheEngineDirIsOurs) {
  const auto paths = resolve_paths(context);
  ASSERT_TRUE(paths.has_value());
  ASSERT_EQ(paths->node, platform::node_runtime_file_name());  // the bare name, through the search
  const fs::path elsewhere = temp.write(std::string("elsewhere/") + ENGINE_SCRIPT, IDLE_ENGINE).parent_path();
  temp.write("resources/engine/server.mjs", IDLE_ENGINE);
  // The runtime's bytes in files that the launch does not run.
  const fs::path copy = test::copy_of_runtime(temp.path() / "copy");
  const fs::path renamed = temp.path() / "copy" / "engine-runtime";
  fs::create_hard_link(copy, renamed);
  // Node cannot start in a directory whose path it cannot learn: this one moves there once started.
  const std::string unreadable = test::unnamable_directory(temp.path()).filename().string();
  const fs::path wanderer =
      temp.write(std::string("wanderer/") + ENGINE_SCRIPT, "process.chdir('../" + unreadable + "');\n" + IDLE_ENGINE)
          .parent_path();
  const fs::path node = paths->node;
  const std::vector<Candidate> candidates{
      {"our launch where the working directory cannot be read", node, ENGINE_ARGUMENTS, wanderer, false},
      {"our launch", node, ENGINE_ARGUMENTS, engine_dir, true},
      {"our launch in another directory", node, ENGINE_ARGUMENTS, elsewhere, false},
      {"another script in the engine dir", node, {"server.mjs"}, engine_dir, false},
      {"a runtime option before the script", node, {"--no-warnings", ENGINE_SCRIPT}, engine_dir, false},
      {"an argument after the script", node, {ENGINE_SCRIPT, "extra"}, engine_dir, false},
      {"the script by its full path", node, {platform::path_text(engine_dir / ENGINE_SCRIPT)}, engine_dir, false},
      {"a copy of the runtime under its name", copy, ENGINE_ARGUMENTS, engine_dir, false},
      {"a copy of the runtime under another name", renamed, ENGINE_ARGUMENTS, engine_dir, false},
      {"another program", TEST_CHILD, {"sleep"}, engine_dir, false},
      {"a server in another language",
       SYSTEM_PYTHON,
       {"-m", "http.server", "0", "--bind", "127.0.0.1"},
       engine_dir,
       false},
  };
  std::vector<std::uint32_t> pids;
  for (const auto& candidate : candidates)
    pids.push_back(start(candidate.program, candidate.arguments, candidate.directory));
  ASSERT_EQ(std::ranges::count(pids, 0u), 0);
  ASSERT_TRUE(test::wait_until([&] {
    const auto moved = platform::process_identity(pids.front());
    return moved && !moved->working_directory;
  })) << "the wanderer did not move";

  for (std::size_t i = 0; i < candidates.size(); ++i) {
    SCOPED_TRACE(candidates[i].name);
    EXPECT_EQ(is_our_engine(context, pids[i]), candidates[i].ours);
  }
  EXPECT_FALSE(is_our_engine(context, 0));
  const std::uint32_t server = pids.back();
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
  fs::create_symlink(runtime_file(), link);
  const test::ScopedEnv configured{NODE_VARIABLE, platform::path_text(link)};
  const fs::path elsewhere_dir = temp.write(ENGINE_SCRIPT, IDLE_ENGINE).parent_path();
  const std::uint32_t runtime = start(link, ENGINE_ARGUMENTS, engine_dir);
  const std::uint32_t elsewhere = start(link, ENGINE_ARGUMENTS, elsewhere_dir);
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
