// Windows' own cases of the log file: where it lives, and a program started
// without standard streams, as from Explorer, whose log becomes them for the
// programs it starts.
#include "platform/log_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/environment.h"
#include "support/log_lines.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/win32/helper_program.h"
#include "support/win32/start_without_streams.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Win32LogFile, TheLogLivesInLocalApplicationData) {
  struct Case {
    const char* name;
    std::optional<std::wstring> local;
    std::optional<fs::path> expected;  // nothing: the known folder's, wherever that is
  };
  const Case cases[] = {
      {"the variable", L"D:\\\u661F\u79BE\\AppData\\Local",
       fs::path(L"D:\\\u661F\u79BE\\AppData\\Local\\Orvane\\logs\\orvane.log")},
      {"no variable", std::nullopt, std::nullopt},
      {"a relative value", L"AppData\\Local", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ScopedEnv local(L"LOCALAPPDATA", c.local);
    auto path = user_log_path();
    ASSERT_TRUE(path) << path.error().describe();
    if (c.expected) {
      EXPECT_EQ(*path, *c.expected);
    } else {
      EXPECT_TRUE(path->is_absolute()) << path_text(*path);
      EXPECT_TRUE(path_text(*path).ends_with("\\Orvane\\logs\\orvane.log")) << path_text(*path);
    }
  }
}

TEST(Win32LogFile, WithoutStandardStreamsTheLogBecomesThemForWhatTheProgramStarts) {
  const test::TempDir local;
  const test::ScopedEnv variable("LOCALAPPDATA", path_text(local.path()));
  auto helper = test::start_without_streams(test::helper_path(), {"log", "the child's output\n"});
  ASSERT_TRUE(helper) << helper.error().describe();
  ASSERT_EQ(test::exit_code_within(*helper, 60s), 0ul);

  const auto lines = test::text_lines(test::read_file(local.path() / "Orvane" / "logs" / "orvane.log"));
  const auto has = [&](const std::string& line) { return std::ranges::count(lines, line); };
  // The child wrote to its standard output and error, both of them the log.
  EXPECT_EQ(has("the child's output"), 1);
  EXPECT_EQ(has("this goes to standard error"), 1);
  // The helper's own line once, timestamped: its standard error is the log itself.
  EXPECT_EQ(std::ranges::count_if(
                lines, [](const auto& line) { return test::after_timestamp(line) == "[shell] the helper's own line"; }),
            1);
  EXPECT_EQ(std::ranges::count_if(lines, [](const auto& line) { return line.find("own line") != std::string::npos; }),
            1);
}

}  // namespace
}  // namespace orvane::platform
