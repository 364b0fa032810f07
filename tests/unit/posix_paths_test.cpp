/*
 * Checks the bridge's path functions against tables of input and expected text, covering empty
 * paths, the root, repeated and trailing slashes, and dot segments. The functions work on text
 * alone, so none of the paths has to exist.
 */
#include "desktop/bridge/posix_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvane::desktop::bridge::posix_paths {
namespace {

struct PathCase {
  std::string_view path;
  std::string_view expected;
};

// A ".." cancels the name before it, is dropped at the root and is kept when nothing is left to
// cancel: "a/../.." gives "..". A trailing slash survives, so "a/../" gives "./" where "a/.."
// gives ".".
TEST(PosixPaths, Normalize) {
  const PathCase cases[] = {
      {"", "."},          {".", "."},           {"./", "./"},
      {"/", "/"},         {"//a//b/", "/a/b/"}, {"/a/./b/../c", "/a/c"},
      {"/../../a", "/a"}, {"a/../..", ".."},    {"../a/../../b", "../../b"},
      {"a/..", "."},      {"a/../", "./"},      {"a/b/c/../../d", "a/d"},
      {"...", "..."},
  };
  for (const auto& test : cases) EXPECT_EQ(normalize(test.path), test.expected) << test.path;
}

// Trailing slashes go before the last name is cut: "/a/b/" gives "/a", not "/a/b".
TEST(PosixPaths, Dirname) {
  const PathCase cases[] = {
      {"", "."},      {"a", "."},      {"/", "/"},        {"//", "/"},  {"/a", "/"},
      {"/a/b", "/a"}, {"/a/b/", "/a"}, {"a/b//c", "a/b"}, {"//a", "/"}, {"a/b/", "a"},
  };
  for (const auto& test : cases) EXPECT_EQ(dirname(test.path), test.expected) << test.path;
}

TEST(PosixPaths, Basename) {
  const PathCase cases[] = {
      {"", ""}, {"/", ""}, {"a", "a"}, {"/a/b.txt", "b.txt"}, {"/a/b/", "b"}, {"a//", "a"},
  };
  for (const auto& test : cases) EXPECT_EQ(basename(test.path), test.expected) << test.path;
}

TEST(PosixPaths, BasenameCutsASuffixThatIsNotTheWholeName) {
  EXPECT_EQ(basename("/a/b.txt", ".txt"), "b");
  EXPECT_EQ(basename("/a/b.txt/", ".txt"), "b");
  EXPECT_EQ(basename("/a/.txt", ".txt"), ".txt");
  EXPECT_EQ(basename("/a/b.txt", ".md"), "b.txt");
}

// The last dot of the last name starts the extension unless it opens that name, so ".profile" has
// none but ".a.b" has ".b".
TEST(PosixPaths, Extname) {
  const PathCase cases[] = {
      {"a.txt", ".txt"}, {"/x/a.tar.gz", ".gz"},
      {"a.", "."},       {".profile", ""},
      {".a.b", ".b"},    {"..", ""},
      {".", ""},         {"a", ""},
      {"/x.d/a", ""},    {"a.txt/", ".txt"},
  };
  for (const auto& test : cases) EXPECT_EQ(extname(test.path), test.expected) << test.path;
}

TEST(PosixPaths, IsAbsolute) {
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_TRUE(is_absolute("//a"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute("C:\\a"));
}

// Empty parts are skipped and the joined text is normalized: "/a", "b", "../c" becomes "/a/b/../c"
// and then "/a/c".
TEST(PosixPaths, Join) {
  const struct {
    std::vector<std::string> parts;
    std::string_view expected;
  } cases[] = {
      {{}, "."},
      {{"", ""}, "."},
      {{"/a", "b", "../c"}, "/a/c"},
      {{"a", "", "b/"}, "a/b/"},
      {{"/", "/a/"}, "/a/"},
      {{"a", ".."}, "."},
  };
  for (const auto& test : cases) EXPECT_EQ(join(test.parts), test.expected) << test.expected;
}

}  // namespace
}  // namespace orvane::desktop::bridge::posix_paths
