// Running a program to its end and reading its standard output.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/win32/helper_program.h"

namespace orvane::platform {
namespace {

TEST(Win32RunAndCapture, GivesStandardOutputExactlyAndNothingOfStandardError) {
  for (const std::string& text : {std::string(), std::string("one line\r\n"), std::string("no newline 星禾")}) {
    SCOPED_TRACE(text);
    // The helper also writes to standard error and exits with 3; neither matters.
    const auto output = run_and_capture(test::helper_path(), {"print", text});
    ASSERT_TRUE(output.ok()) << output.error().describe();
    EXPECT_EQ(output.value(), text);
  }
}

TEST(Win32RunAndCapture, ReadsOnWhileTheChildWritesFarMoreThanAPipeHolds) {
  constexpr int LINES = 20'000;
  std::string expected;
  for (int line = 0; line < LINES; ++line) expected += "line " + std::to_string(line) + " 星禾\r\n";
  const auto output = run_and_capture(test::helper_path(), {"lines", std::to_string(LINES)});
  ASSERT_TRUE(output.ok()) << output.error().describe();
  ASSERT_EQ(output.value().size(), expected.size());
  EXPECT_TRUE(output.value() == expected);  // not EXPECT_EQ: a difference would print 300 kB
}

TEST(Win32RunAndCapture, AMissingProgramIsAnError) {
  const test::TempDir temp;
  for (const std::filesystem::path& program :
       {std::filesystem::path("orvane-no-such-program"), temp.path() / "x.exe"}) {
    SCOPED_TRACE(program.string());
    const auto output = run_and_capture(program, {});
    ASSERT_FALSE(output.ok());
    EXPECT_EQ(output.error().code, ERROR_FILE_NOT_FOUND);
  }
}

}  // namespace
}  // namespace orvane::platform
