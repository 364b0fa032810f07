// The user's log file as the platform keeps it: every write appended whole
// after whatever any other opening wrote, its folders made as needed, and a
// full file moved aside even while others still write to it.
#include "platform/log_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/log_rotation.h"
#include "support/temp_dir.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

LogFile opened(const fs::path& path) {
  auto file = open_log_file(path);
  if (!file) ADD_FAILURE() << file.error().describe();
  return std::move(*file);
}

void append(LogFile& file, std::string_view text) {
  const auto failure = file.append(text);
  EXPECT_FALSE(failure) << failure->describe();
}

TEST(PlatformLogFile, EachOpeningAppendsAfterWhatTheOthersWroteAndMissingFoldersAreMade) {
  const test::TempDir root;
  const fs::path path = root.path() / "state" / "orvane" / "orvane.log";
  auto first = opened(path);
  auto second = opened(path);
  append(first, "one\n");
  append(second, "two, longer than one\n");
  append(first, "three\n");
  EXPECT_EQ(test::read_file(path), "one\ntwo, longer than one\nthree\n");

  // A later run appends too, and never truncates.
  auto later = opened(path);
  append(later, "four\n");
  EXPECT_EQ(test::read_file(path), "one\ntwo, longer than one\nthree\nfour\n");
}

TEST(PlatformLogFile, AFileInTheFoldersPlaceIsAFailureThatNamesTheLog) {
  const test::TempDir root;
  root.write("orvane", "a file, not a folder");
  const fs::path path = root.path() / "orvane" / "orvane.log";
  const auto file = open_log_file(path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().operation, "open " + path_text(path));
  EXPECT_NE(file.error().code, 0);
}

TEST(PlatformLogFile, ALogIsMovedAsideOnlyOverItsCapReplacingTheOlderOne) {
  constexpr std::uintmax_t CAP = 16;
  struct Case {
    const char* name;
    std::optional<std::string> log;  // nothing: no log yet
    std::optional<std::string> expected_log;
    std::string expected_rotated;
  };
  const std::string full(CAP + 1, 'x');
  const std::string at_cap(CAP, 'y');
  const std::vector<Case> cases = {
      {"no log yet", std::nullopt, std::nullopt, "older\n"},
      {"at the cap", at_cap, at_cap, "older\n"},
      {"over the cap", full, std::nullopt, full},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir root;
    const fs::path path = root.path() / "orvane.log";
    root.write("orvane.log.1", "older\n");
    if (c.log) root.write("orvane.log", *c.log);
    const auto failure = rotate_log(path, CAP);
    EXPECT_FALSE(failure) << failure->describe();
    EXPECT_EQ(fs::exists(path), c.expected_log.has_value());
    if (c.expected_log) {
      EXPECT_EQ(test::read_file(path), *c.expected_log);
    }
    EXPECT_EQ(test::read_file(rotated_log_path(path)), c.expected_rotated);
  }
}

TEST(PlatformLogFile, AFullLogIsMovedAsideWhileItsWritersStillHoldItAndTheyWriteOnThere) {
  constexpr std::uintmax_t CAP = 16;
  const test::TempDir root;
  const fs::path path = root.path() / "orvane.log";
  // An earlier rotation's log still held by an Engine that outlived its Shell, and the full log after it.
  std::optional<LogFile> oldest = opened(path);
  append(*oldest, std::string(CAP + 1, 'a') + "\n");
  ASSERT_FALSE(rotate_log(path, CAP));
  auto running = opened(path);
  append(running, std::string(CAP + 1, 'b') + "\n");

  const auto failure = rotate_log(path, CAP);
  ASSERT_FALSE(failure) << failure->describe();
  append(running, "still written\n");
  EXPECT_EQ(test::read_file(rotated_log_path(path)), std::string(CAP + 1, 'b') + "\nstill written\n");
  EXPECT_FALSE(fs::exists(path));
  append(*oldest, "written where nobody looks, and no failure\n");

  // Once its last holder lets go, nothing is left of the oldest log.
  oldest.reset();
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(root.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"orvane.log.1"});
}

}  // namespace
}  // namespace orvane::platform
