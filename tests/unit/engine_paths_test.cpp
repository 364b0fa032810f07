/*
 * Checks the list of directories in which the engine is looked for. engine_dir_candidates walks
 * upwards from the executable's directory and then from the working directory, and gives "engine"
 * and "resources/engine" for each level, nearest first. Only the paths' text and order are tested.
 */
#include "engine/engine_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> as_text(const std::vector<fs::path>& paths) {
  std::vector<std::string> text;
  for (const auto& path : paths) text.push_back(path.string());
  return text;
}

TEST(EngineDirCandidates, ExecutableDirectoryFirstThenWorkingDirectory) {
  const auto candidates = engine_dir_candidates({.executable_dir = "/opt/app", .working_dir = "/home/u"});
  // "/opt/app" has three levels, "/opt/app", "/opt" and "/", which makes six entries per base.
  // Both walks end at the root, so its two entries appear twice: duplicates are kept.
  EXPECT_EQ(as_text(candidates), (std::vector<std::string>{
                                     "/opt/app/engine", "/opt/app/resources/engine",  //
                                     "/opt/engine", "/opt/resources/engine",          //
                                     "/engine", "/resources/engine",                  //
                                     "/home/u/engine", "/home/u/resources/engine",    //
                                     "/home/engine", "/home/resources/engine",        //
                                     "/engine", "/resources/engine",                  //
                                 }));
}

// The base and six ancestors are seven levels with two entries each, so 14; the last level is
// "/1/2/3".
TEST(EngineDirCandidates, WalksTheBaseAndSixAncestorsOnly) {
  const auto candidates = engine_dir_candidates({.executable_dir = "/1/2/3/4/5/6/7/8/9", .working_dir = std::nullopt});
  ASSERT_EQ(candidates.size(), 14u);
  EXPECT_EQ(candidates.front(), "/1/2/3/4/5/6/7/8/9/engine");
  EXPECT_EQ(candidates.back(), "/1/2/3/resources/engine");
}

TEST(EngineDirCandidates, TwoDeepBasesGiveAtMost28) {
  const auto candidates =
      engine_dir_candidates({.executable_dir = "/a/b/c/d/e/f/g/h", .working_dir = "/p/q/r/s/t/u/v/w"});
  EXPECT_EQ(candidates.size(), 28u);
}

TEST(EngineDirCandidates, MissingBasesAreLeftOut) {
  EXPECT_TRUE(engine_dir_candidates({}).empty());
  EXPECT_EQ(as_text(engine_dir_candidates({.working_dir = "/"})),
            (std::vector<std::string>{"/engine", "/resources/engine"}));
}

// Taken as a level of its own, the trailing slash would put "/opt/app/engine" at index 2 again.
TEST(EngineDirCandidates, TrailingSeparatorDoesNotCountAsALevel) {
  const auto candidates = engine_dir_candidates({.executable_dir = "/opt/app/"});
  ASSERT_GE(candidates.size(), 4u);
  EXPECT_EQ(candidates[2], "/opt/engine");
}

}  // namespace
}  // namespace orvane
