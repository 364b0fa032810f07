/*
 * Checks how arguments are quoted for a Windows command line, first one argument at a time through
 * quote_windows_argument and then as whole lines from windows_command_line. The program name
 * follows rules of its own, so it has separate cases.
 */
#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::platform {
namespace {

struct QuotingCase {
  const char* name;
  std::string argument;
  std::string quoted;
};

const QuotingCase QUOTING_CASES[] = {
    {"plain", "orvane-engine.mjs", "orvane-engine.mjs"},
    {"empty", "", R"("")"},
    {"space", "two words", R"("two words")"},
    {"tab", "a\tb", "\"a\tb\""},
    {"line_feed_does_not_separate", "line\nbreak", "line\nbreak"},
    {"quote_without_space", R"(say"hi)", R"(say\"hi)"},
    {"lone_quote", R"(")", R"(\")"},
    {"quotes_and_space", R"(say "hi")", R"("say \"hi\"")"},
    {"inner_backslashes_stay_single", R"(C:\dir\file.txt)", R"(C:\dir\file.txt)"},
    {"trailing_backslash_unquoted", R"(C:\dir\)", R"(C:\dir\)"},
    {"trailing_backslash_quoted", R"(C:\Program Files\)", R"("C:\Program Files\\")"},
    {"trailing_backslashes_quoted", R"(a b\\)", R"("a b\\\\")"},
    {"backslash_before_quote", R"(a\"b)", R"(a\\\"b)"},
    {"two_backslashes_before_quote", R"(a\\"b)", R"(a\\\\\"b)"},
    {"backslash_before_quote_with_space", R"(x \"y\")", R"("x \\\"y\\\"")"},
    {"only_backslashes", R"(\\)", R"(\\)"},
    {"only_space", " ", R"(" ")"},
    {"unc_path", R"(\\server\share\a b)", R"("\\server\share\a b")"},
    {"non_ascii", "星禾 ünïcode", "\"星禾 ünïcode\""},
    {"shell_characters_are_plain", "$HOME *.txt & | ^ %PATH%", "\"$HOME *.txt & | ^ %PATH%\""},
};

class WindowsQuoting : public testing::TestWithParam<QuotingCase> {};

TEST_P(WindowsQuoting, QuotesAndEscapesOnlyWhatTheParserNeeds) {
  EXPECT_EQ(quote_windows_argument(GetParam().argument), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Arguments, WindowsQuoting, testing::ValuesIn(QUOTING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsCommandLine, ProgramInQuotesThenEachArgumentAfterOneSpace) {
  // The empty argument has to appear as "", or the program would receive three arguments instead
  // of four.
  const std::vector<std::string> arguments{"orvane-engine.mjs", "", "a b", R"(q")"};
  EXPECT_EQ(windows_command_line(R"(C:\Program Files\nodejs\node.exe)", arguments),
            R"("C:\Program Files\nodejs\node.exe" orvane-engine.mjs "" "a b" q\")");
}

TEST(WindowsCommandLine, ProgramAloneAndProgramEndingInABackslashRun) {
  // The program is quoted even without a space, unlike an argument.
  EXPECT_EQ(windows_command_line("netstat", {}), R"("netstat")");
  // The program name has no escapes: a backslash before its closing quote stays single.
  const std::vector<std::string> arguments{"x"};
  EXPECT_EQ(windows_command_line(R"(C:\tools\)", arguments), R"("C:\tools\" x)");
}

}  // namespace
}  // namespace orvane::platform
