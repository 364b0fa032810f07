/*
 * Checks the platform's environment and path queries against the real process and file system.
 * Variables, directories and links are set up for each case, and the answers are compared with
 * fixed values, the standard library or /proc. The environment and the working directory belong to
 * the whole process, so a test that changes one puts it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* PROBE_VARIABLE = "ORVANE_ENVIRONMENT_PROBE";

struct EnvironmentCase {
  const char* name;
  std::optional<std::string> value;  // nothing: unset
  // An unset variable gives nothing, while one set to "" gives an empty path.
  std::optional<fs::path> expected;
  // Looked at only when the variable is set.
  bool valid_unicode;
};

TEST(PlatformEnvironment, EnvironmentPathGivesValuesAsStoredAndTellsTheValidUtf8Ones) {
  // The overlong slash is written as two literals because a hex escape would take the "e" of "etc"
  // as one more digit.
  const EnvironmentCase cases[] = {
      {"unset", std::nullopt, std::nullopt, true},
      {"plain", "/opt/orvane", fs::path("/opt/orvane"), true},
      {"non-ascii with spaces", "/home/user/星禾 data", fs::path("/home/user/星禾 data"), true},
      {"empty", "", fs::path(), true},
      {"line break", "/fake\n[shell] x", fs::path("/fake\n[shell] x"), true},
      {"invalid byte", "/opt/\xff", fs::path("/opt/\xff"), false},
      {"overlong slash",
       "\xc0\xaf"
       "etc",
       fs::path("\xc0\xaf"
                "etc"),
       false},
      {"encoded surrogate", "/x/\xed\xa0\x80", fs::path("/x/\xed\xa0\x80"), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    test::ScopedEnv variable(PROBE_VARIABLE, test.value);
    const auto value = environment_path(PROBE_VARIABLE);
    EXPECT_EQ(value, test.expected);
    if (value) {
      EXPECT_EQ(is_valid_unicode(*value), test.valid_unicode);
    }
  }
}

TEST(PlatformEnvironment, ExecutablePathNamesThisTestBinary) {
  const auto own = executable_path();
  ASSERT_TRUE(own.has_value());
  EXPECT_TRUE(own->is_absolute());
  EXPECT_EQ(own->filename(), "orvane_integration_tests");
  // Compares the files themselves, so another spelling of the path would still pass.
  EXPECT_TRUE(fs::equivalent(*own, "/proc/self/exe"));
}

TEST(PlatformEnvironment, CurrentDirectoryMatchesTheStandardLibrary) {
  EXPECT_EQ(current_directory(), fs::current_path());
}

TEST(PlatformEnvironment, CurrentDirectoryHandlesLongNonAsciiPaths) {
  const test::TempDir temp;
  // Longer than any first guess at a buffer size, so the buffer has to grow.
  fs::path deep = temp.path();
  // Each level adds 28 or 29 bytes with its separator, 860 in all, while each name stays far below
  // the usual limit of 255.
  for (int level = 0; level < 30; ++level) deep /= "目录 level " + std::to_string(level) + " with padding";
  fs::create_directories(deep);
  ASSERT_GT(deep.native().size(), 600u);
  const fs::path previous = fs::current_path();
  fs::current_path(deep);
  const auto seen = current_directory();
  // Put back before the check, and before temp removes the directory we stood in.
  fs::current_path(previous);
  // The system reports the directory with links resolved, hence canonical.
  EXPECT_EQ(seen, fs::canonical(deep));
}

TEST(PlatformEnvironment, PathExistsFollowsLinks) {
  const test::TempDir temp;
  const fs::path file = temp.write("file 星.txt", "content");
  const fs::path directory = temp.path() / "folder";
  fs::create_directory(directory);
  fs::create_symlink(file, temp.path() / "link to file");
  fs::create_symlink(temp.path() / "missing", temp.path() / "dangling link");
  // A path below a regular file fails with "not a directory" rather than "not found"; both must
  // read as absent.
  const struct {
    fs::path path;
    bool exists;
  } cases[] = {
      {file, true},
      {directory, true},
      {temp.path() / "link to file", true},
      {temp.path() / "dangling link", false},
      {temp.path() / "missing", false},
      {file / "below a file", false},
      {fs::path(), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.path);
    EXPECT_EQ(path_exists(test.path), test.exists);
  }
}

}  // namespace
}  // namespace orvane::platform
