// The Engine search on a real directory tree, where only Linux tests it:
// symbolic links, and variables that are not UTF-8.
#include <gtest/gtest.h>

#include "engine/engine_paths.h"
#include "support/engine_paths_tree.h"
#include "support/scoped_env.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::EnginePathsTree;

TEST_F(EnginePathsTree, LinksAreFollowed) {
  const auto target = tree.write("real.mjs", "// engine");
  fs::create_directories(tree.path() / "app/engine");
  fs::create_symlink(target, tree.path() / "app/engine" / ENGINE_SCRIPT);
  // The link has the script's name but its target does not exist, so a search that only looked at
  // the directory entry would wrongly accept it.
  fs::create_directories(tree.path() / "dangling/engine");
  fs::create_symlink(tree.path() / "missing.mjs", tree.path() / "dangling/engine" / ENGINE_SCRIPT);
  EXPECT_TRUE(resolve_paths_from({.executable_dir = dir("app")}));
  EXPECT_FALSE(resolve_paths_from({.executable_dir = dir("dangling")}));
}

TEST_F(EnginePathsTree, VariablesThatAreNotUtf8CountAsUnset) {
  const auto engine = engine_at("env engine");
  // The byte 0xFF never occurs in UTF-8. The directory of that name is really created with a
  // script in it, so only the encoding can be the reason for passing it over.
  test::ScopedEnv engine_variable(ENGINE_DIR_VARIABLE, engine.string() + "\xFF");
  fs::create_directories(engine.string() + "\xFF");
  fs::copy_file(engine / ENGINE_SCRIPT, fs::path(engine.string() + "\xFF") / ENGINE_SCRIPT);
  const auto paths = resolve_paths_from(path_search_inputs());
  // The search may still succeed through its other inputs, so only this one directory is ruled
  // out.
  EXPECT_TRUE(!paths || paths->engine_dir != fs::path(engine.string() + "\xFF"));
}

}  // namespace
}  // namespace orvane
