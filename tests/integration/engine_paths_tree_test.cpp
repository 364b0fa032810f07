// The Engine search on a real directory tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/engine_paths.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class EnginePathsTree : public testing::Test {
 protected:
  // Creates an Engine directory (with its script) at `relative`.
  fs::path engine_at(const fs::path& relative) {
    tree.write(relative / ENGINE_SCRIPT, "// engine");
    return tree.path() / relative;
  }
  fs::path dir(const fs::path& relative) {
    fs::create_directories(tree.path() / relative);
    return tree.path() / relative;
  }

  TempDir tree;
};

TEST_F(EnginePathsTree, VariableWithoutScriptIsIgnored) {
  const auto found = engine_at("app/engine");
  const auto paths = resolve_paths_from({.engine_dir_variable = dir("elsewhere"), .executable_dir = dir("app")});
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, found);
}

TEST_F(EnginePathsTree, VariableWinsAndIsKeptUnchanged) {
  engine_at("app/engine");
  const auto chosen = engine_at("custom dir 星禾");
  const auto paths = resolve_paths_from({.engine_dir_variable = chosen, .executable_dir = dir("app")});
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, chosen);
}

TEST_F(EnginePathsTree, RelativeVariableIsKeptRelative) {
  engine_at("work/rel/eng");
  const auto previous = fs::current_path();
  fs::current_path(tree.path() / "work");
  const auto paths = resolve_paths_from({.engine_dir_variable = fs::path("rel/eng")});
  fs::current_path(previous);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, fs::path("rel/eng"));
}

TEST_F(EnginePathsTree, PlainEngineBeatsResourcesEngineAtTheSameLevel) {
  const auto plain = engine_at("app/engine");
  engine_at("app/resources/engine");
  EXPECT_EQ(resolve_paths_from({.executable_dir = dir("app")})->engine_dir, plain);
}

TEST_F(EnginePathsTree, NearerLevelBeatsPlainEngineFurtherUp) {
  engine_at("engine");
  const auto nearer = engine_at("app/resources/engine");
  EXPECT_EQ(resolve_paths_from({.executable_dir = dir("app")})->engine_dir, nearer);
}

TEST_F(EnginePathsTree, SevenLevelsUpIsOutOfReach) {
  engine_at("engine");
  EXPECT_FALSE(resolve_paths_from({.executable_dir = dir("1/2/3/4/5/6/7")}));
  EXPECT_TRUE(resolve_paths_from({.executable_dir = dir("1/2/3/4/5/6")}));
}

TEST_F(EnginePathsTree, WorkingDirectoryIsSearchedAfterTheExecutable) {
  const auto found = engine_at("w/resources/engine");
  const auto paths = resolve_paths_from({.executable_dir = dir("bin"), .working_dir = dir("w/1/2/3/4/5/6")});
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, found);
}

TEST_F(EnginePathsTree, ExecutableBaseBeatsWorkingDirectory) {
  const auto by_executable = engine_at("bin/1/2/3/resources/engine");
  engine_at("w/engine");
  const auto paths = resolve_paths_from({.executable_dir = dir("bin/1/2/3/4/5/6"), .working_dir = dir("w")});
  EXPECT_EQ(paths->engine_dir, by_executable);
}

TEST_F(EnginePathsTree, ADirectoryNamedLikeTheScriptCounts) {
  const auto engine = dir("app/engine/orvane-engine.mjs").parent_path();
  EXPECT_EQ(resolve_paths_from({.executable_dir = dir("app")})->engine_dir, engine);
}

TEST_F(EnginePathsTree, LinksAreFollowed) {
  const auto target = tree.write("real.mjs", "// engine");
  fs::create_directories(tree.path() / "app/engine");
  fs::create_symlink(target, tree.path() / "app/engine" / ENGINE_SCRIPT);
  fs::create_directories(tree.path() / "dangling/engine");
  fs::create_symlink(tree.path() / "missing.mjs", tree.path() / "dangling/engine" / ENGINE_SCRIPT);
  EXPECT_TRUE(resolve_paths_from({.executable_dir = dir("app")}));
  EXPECT_FALSE(resolve_paths_from({.executable_dir = dir("dangling")}));
}

TEST_F(EnginePathsTree, NoEngineMeansNothingWhateverTheRuntimeVariable) {
  const auto node = tree.write("node", "");
  EXPECT_FALSE(resolve_paths_from({.node_variable = node, .executable_dir = dir("a"), .working_dir = dir("b")}));
}

TEST_F(EnginePathsTree, RuntimeComesFromVariableThenBundleThenBareName) {
  const auto engine = engine_at("res/engine");
  const auto bundled = tree.write("res/runtime/node", "");
  const auto custom = tree.write("my node/node", "");

  EXPECT_EQ(resolve_paths_from({.engine_dir_variable = engine, .node_variable = custom})->node, custom);
  EXPECT_EQ(resolve_paths_from({.engine_dir_variable = engine, .node_variable = tree.path() / "missing"})->node,
            bundled);
  fs::remove(bundled);
  EXPECT_EQ(resolve_paths_from({.engine_dir_variable = engine})->node, fs::path("node"));
}

TEST_F(EnginePathsTree, ResolvePathsReadsTheEnvironment) {
  const auto engine = engine_at("env engine");
  const auto node = tree.write("env node", "");
  test::ScopedEnv engine_variable(ENGINE_DIR_VARIABLE, engine.string());
  test::ScopedEnv node_variable(NODE_VARIABLE, node.string());
  const auto paths = resolve_paths_from(path_search_inputs());
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, engine);
  EXPECT_EQ(paths->node, node);
}

TEST_F(EnginePathsTree, VariablesThatAreNotUtf8CountAsUnset) {
  const auto engine = engine_at("env engine");
  test::ScopedEnv engine_variable(ENGINE_DIR_VARIABLE, engine.string() + "\xFF");
  fs::create_directories(engine.string() + "\xFF");
  fs::copy_file(engine / ENGINE_SCRIPT, fs::path(engine.string() + "\xFF") / ENGINE_SCRIPT);
  const auto paths = resolve_paths_from(path_search_inputs());
  EXPECT_TRUE(!paths || paths->engine_dir != fs::path(engine.string() + "\xFF"));
}

}  // namespace
}  // namespace orvane
