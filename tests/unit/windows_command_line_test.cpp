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

// Lines as a Windows program's C runtime splits them.
struct SplitCase {
  const char* name;
  std::string line;
  std::vector<std::string> strings;
};

const SplitCase SPLIT_CASES[] = {
    {"our_launch",
     R"("C:\Program Files\Orvane\node.exe" orvane-engine.mjs)",
     {R"(C:\Program Files\Orvane\node.exe)", "orvane-engine.mjs"}},
    {"empty_line", "", {}},
    {"program_alone", R"("C:\tools\node.exe")", {R"(C:\tools\node.exe)"}},
    {"program_unquoted_ends_at_a_blank", "C:\\tools\\node.exe\targ", {R"(C:\tools\node.exe)", "arg"}},
    {"program_quotes_anywhere_no_escapes", R"(C:\"Program Files"\node.exe\" x)", {R"(C:\Program Files\node.exe\ x)"}},
    {"runs_of_blanks_separate_once", "p   a \t b   ", {"p", "a", "b"}},
    {"quoted_blanks", "p \"a b\" \"c\td\"", {"p", "a b", "c\td"}},
    {"empty_argument", R"(p "" x)", {"p", "", "x"}},
    {"quotes_join_pieces", R"(p a"b c"d)", {"p", "ab cd"}},
    {"backslashes_without_a_quote_stay", R"(p a\\b\ c\)", {"p", R"(a\\b\)", R"(c\)"}},
    {"escaped_quote", R"(p a\"b)", {"p", R"(a"b)"}},
    {"escaped_backslash_before_a_quote", R"(p "a\\" b)", {"p", R"(a\)", "b"}},
    {"three_backslashes_and_a_quote", R"(p a\\\"b)", {"p", R"(a\"b)"}},
    {"doubled_quote_inside_quotes", R"(p "a""b" c)", {"p", R"(a"b)", "c"}},
    {"unclosed_quote_runs_to_the_end", R"(p "a b)", {"p", "a b"}},
    {"line_feed_is_no_separator", "p a\nb", {"p", "a\nb"}},
    {"node_option_before_the_script", "node --inspect orvane-engine.mjs", {"node", "--inspect", "orvane-engine.mjs"}},
    {"non_ASCII", "p \"星禾 引擎\"", {"p", "星禾 引擎"}},
};

class WindowsSplitting : public testing::TestWithParam<SplitCase> {};

TEST_P(WindowsSplitting, SplitsAsTheCRuntimeDoes) {
  EXPECT_EQ(split_windows_command_line(GetParam().line), GetParam().strings);
}

INSTANTIATE_TEST_SUITE_P(Lines, WindowsSplitting, testing::ValuesIn(SPLIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsCommandLine, SplittingGivesBackWhatWasQuoted) {
  std::vector<std::string> arguments;
  for (const auto& test : QUOTING_CASES) arguments.push_back(test.argument);
  const std::string program = R"(C:\Program Files\nodejs\node.exe)";
  std::vector<std::string> expected{program};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(split_windows_command_line(windows_command_line(program, arguments)), expected);
}

}  // namespace
}  // namespace orvane::platform
