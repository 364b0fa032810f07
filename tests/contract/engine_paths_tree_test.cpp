// The Engine search on a real directory tree.
#include <gtest/gtest.h>

#include "engine/engine_paths.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "support/engine_paths_tree.h"
#include "support/scoped_env.h"
#include "support/scoped_working_directory.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::EnginePathsTree;
using test::utf8_path;

// The variable names a directory where no engine was set up, so it drops out of the search and the
// engine beside the executable is found instead. Each case sets only the inputs it needs and
// compares the result with the path the fixture handed back.
TEST_F(EnginePathsTree, VariableWithoutScriptIsIgnored) {
  const auto found = engine_at("app/engine");
  const auto paths = resolve_paths_from({.engine_dir_variable = dir("elsewhere"), .executable_dir = dir("app")});
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, found);
}

TEST_F(EnginePathsTree, VariableWinsAndIsKeptUnchanged) {
  engine_at("app/engine");
  // The engine under app is also reachable, so this result shows precedence and not a fallback.
  // The space and the non-ASCII characters in the name must come through unaltered.
  const auto chosen = engine_at(utf8_path("custom dir 星禾"));
  const auto paths = resolve_paths_from({.engine_dir_variable = chosen, .executable_dir = dir("app")});
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, chosen);
}

TEST_F(EnginePathsTree, RelativeVariableIsKeptRelative) {
  engine_at("work/rel/eng");
  // Declared outside the block so that the result outlives the changed working directory.
  std::optional<EnginePaths> paths;
  {
    const test::ScopedWorkingDirectory inside(tree.path() / "work");
    // The relative path leads to the engine only while the working directory is work, so the call
    // has to happen inside this block. The result must still be rel/eng, not an absolute form of
    // it.
    paths = resolve_paths_from({.engine_dir_variable = fs::path("rel/eng")});
  }
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, fs::path("rel/eng"));
}

// Both candidates hang off the same directory, app, so only the order of the two names decides.
TEST_F(EnginePathsTree, PlainEngineBeatsResourcesEngineAtTheSameLevel) {
  const auto plain = engine_at("app/engine");
  engine_at("app/resources/engine");
  EXPECT_EQ(resolve_paths_from({.executable_dir = dir("app")})->engine_dir, plain);
}

// Distance outranks the name: both names are tried in app before the search moves to its parent,
// where the plain engine lies.
TEST_F(EnginePathsTree, NearerLevelBeatsPlainEngineFurtherUp) {
  engine_at("engine");
  const auto nearer = engine_at("app/resources/engine");
  EXPECT_EQ(resolve_paths_from({.executable_dir = dir("app")})->engine_dir, nearer);
}

// The reach is the starting directory plus six parents. From 1/2/3/4/5/6 the sixth parent is the
// tree's root, which holds the engine; one directory deeper, the root is the seventh parent and is
// no longer tried.
TEST_F(EnginePathsTree, SevenLevelsUpIsOutOfReach) {
  engine_at("engine");
  EXPECT_FALSE(resolve_paths_from({.executable_dir = dir("1/2/3/4/5/6/7")}));
  EXPECT_TRUE(resolve_paths_from({.executable_dir = dir("1/2/3/4/5/6")}));
}

// Nothing is found from bin, so the working directory gets its turn with the same reach of six
// parents: w is the sixth parent of w/1/2/3/4/5/6, and the seventh of the path in the last check.
TEST_F(EnginePathsTree, WorkingDirectoryIsSearchedAfterTheExecutable) {
  const auto found = engine_at("w/resources/engine");
  const auto paths = resolve_paths_from({.executable_dir = dir("bin"), .working_dir = dir("w/1/2/3/4/5/6")});
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, found);
  EXPECT_FALSE(resolve_paths_from({.executable_dir = dir("bin"), .working_dir = dir("w/1/2/3/4/5/6/7")}));
}

// The engine is three parents above the executable's directory, while the working directory has
// one directly inside it. The farther one wins because the whole climb from the executable ends
// before the working directory is looked at.
TEST_F(EnginePathsTree, ExecutableBaseBeatsWorkingDirectory) {
  const auto by_executable = engine_at("bin/1/2/3/resources/engine");
  engine_at("w/engine");
  const auto paths = resolve_paths_from({.executable_dir = dir("bin/1/2/3/4/5/6"), .working_dir = dir("w")});
  EXPECT_EQ(paths->engine_dir, by_executable);
}

// The script's name is given to a directory here, so the search accepts an entry that merely
// exists and does not ask for a regular file.
TEST_F(EnginePathsTree, ADirectoryNamedLikeTheScriptCounts) {
  const auto engine = dir("app/engine/orvane-engine.mjs").parent_path();
  EXPECT_EQ(resolve_paths_from({.executable_dir = dir("app")})->engine_dir, engine);
}

// The runtime file exists, yet a runtime alone gives no result: without an engine directory there
// are no paths to return.
TEST_F(EnginePathsTree, NoEngineMeansNothingWhateverTheRuntimeVariable) {
  const auto node = tree.write("node", "");
  EXPECT_FALSE(resolve_paths_from({.node_variable = node, .executable_dir = dir("a"), .working_dir = dir("b")}));
}

TEST_F(EnginePathsTree, RuntimeComesFromVariableThenBundleThenBareName) {
  const fs::path runtime = platform::node_runtime_file_name();
  // The runtime's file name on the platform this build does not run on.
  const fs::path other_platforms = runtime == "node" ? "node.exe" : "node";
  const auto engine = engine_at("res/engine");
  // The bundled runtime belongs in a runtime directory next to the engine directory: res/engine
  // goes with res/runtime.
  const auto bundled = tree.write("res/runtime" / runtime, "");
  const auto custom = tree.write(utf8_path("my node 星") / runtime, "");
  tree.write("res/runtime" / other_platforms, "");  // counts for nothing here

  EXPECT_EQ(resolve_paths_from({.engine_dir_variable = engine, .node_variable = custom})->node, custom);
  // A variable naming a file that does not exist is passed over, not reported, and the bundled
  // runtime takes its place.
  EXPECT_EQ(resolve_paths_from({.engine_dir_variable = engine, .node_variable = tree.path() / "missing"})->node,
            bundled);
  // With the bundled file gone, only the other platform's name is left in res/runtime. It is not
  // picked up, and the result is the bare file name without any directory.
  fs::remove(bundled);
  EXPECT_EQ(resolve_paths_from({.engine_dir_variable = engine})->node, runtime);
}

TEST_F(EnginePathsTree, ResolvePathsReadsTheEnvironment) {
  const auto engine = engine_at("env engine");
  const auto node = tree.write("env node", "");
  // Both variables must stay set until path_search_inputs has read them, so these objects live for
  // the whole test.
  test::ScopedEnv engine_variable(ENGINE_DIR_VARIABLE, platform::path_text(engine));
  test::ScopedEnv node_variable(NODE_VARIABLE, platform::path_text(node));
  const auto paths = resolve_paths_from(path_search_inputs());
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, engine);
  EXPECT_EQ(paths->node, node);
}

}  // namespace
}  // namespace orvane
