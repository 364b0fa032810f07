// The quoting of command lines, read back by the system's own parser.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/text.h"
#include "platform/windows_command_line.h"

namespace orvane::platform {
namespace {

// Awkward arguments, each of which must come back exactly as given.
const std::vector<std::string> AWKWARD_ARGUMENTS = {
    "plain",
    "",
    "two words",
    "tab\there",
    "  leading and trailing  ",
    R"(say "hi")",
    R"(")",
    R"("")",
    R"(quote"inside)",
    R"(C:\Program Files\)",
    R"(C:\dir\)",
    R"(trailing\\)",
    R"(a\"b)",
    R"(a\\"b)",
    R"(a\\\"b c)",
    R"(\\server\share\dir with space\)",
    R"(\)",
    "星禾 ünïcode",
    "emoji \xF0\x9F\x98\x80 outside the BMP",
    "line\nbreak",
    "$HOME *.txt & | ^ < > %PATH%",
};

// Runs the line through CommandLineToArgvW and narrows each result back to the string type the
// tests compare. If the parser returns null, the loop does not run and the list comes back empty,
// so the comparison in the test fails instead of reading a null array.
std::vector<std::string> parse(const std::string& line) {
  int count = 0;
  const std::wstring wide = win32::widen(line).value();
  wchar_t** parsed = ::CommandLineToArgvW(wide.c_str(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; parsed != nullptr && i < count; ++i) arguments.push_back(win32::narrow(parsed[i]));
  ::LocalFree(parsed);
  return arguments;
}

// The program path goes first because CommandLineToArgvW reads the first token by simpler rules,
// in which a backslash does not escape a quote. The awkward argument must stand second to meet the
// full rules.
TEST(CommandLineRoundTrip, EachArgumentAloneComesBackUnchanged) {
  for (const auto& argument : AWKWARD_ARGUMENTS) {
    SCOPED_TRACE(argument);
    const std::vector<std::string> one{argument};
    EXPECT_EQ(parse(windows_command_line(R"(C:\Program Files\app\node.exe)", one)),
              (std::vector<std::string>{R"(C:\Program Files\app\node.exe)", argument}));
  }
}

TEST(CommandLineRoundTrip, AllArgumentsTogetherComeBackUnchangedAndInOrder) {
  std::vector<std::string> expected{R"(C:\tools\helper.exe)"};
  expected.insert(expected.end(), AWKWARD_ARGUMENTS.begin(), AWKWARD_ARGUMENTS.end());
  EXPECT_EQ(parse(windows_command_line(expected.front(), AWKWARD_ARGUMENTS)), expected);
}

}  // namespace
}  // namespace orvane::platform
