// Reading who started a process, and when, from the text of /proc/PID/stat:
// the start time names the record of its end, so a misread field would hand
// one process's exit code to another.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/posix/keeper/end_record.h"

namespace orvane::platform::posix::end_record {
namespace {

struct StatCase {
  const char* name;
  std::string stat;
  std::optional<ProcessStart> start;
};

// Captured from a running `cat`: negative fields stand where priority and nice can be.
const std::string CAT_TAIL =
    " R 9205 9205 1551 0 -1 4194304 100 0 0 0 0 0 0 0 20 0 1 0 131815 3133440 381 18446744073709551615 0 0\n";

const StatCase CASES[] = {
    {"captured", "9207 (cat)" + CAT_TAIL, ProcessStart{9205, 131815}},
    {"negative_priority_and_nice", "12 (node) S 7 12 12 0 -1 4194560 5 0 0 0 1 2 0 0 -2 -20 11 0 98765 1 2 3\n",
     ProcessStart{7, 98765}},
    {"name_with_spaces_and_parentheses", "9207 (a) (b c) ))" + CAT_TAIL, ProcessStart{9205, 131815}},
    {"start_time_last_without_line_feed", "1 (init) S 0 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 4", ProcessStart{0, 4}},
    {"cut_before_the_start_time", "9207 (cat) R 9205 9205 1551 0 -1 4194304 100 0 0 0 0 0 0 0 20 0 1 0", {}},
    {"no_name", "9207 cat R 9205 9205 1551 0 -1 4194304 100 0 0 0 0 0 0 0 20 0 1 0 131815 1\n", {}},
    {"letters_in_a_field", "9207 (cat) R 9205 9205 x 0 -1 4194304 100 0 0 0 0 0 0 0 20 0 1 0 131815 1\n", {}},
    {"empty", "", {}},
};

class ParseStart : public testing::TestWithParam<StatCase> {};

TEST_P(ParseStart, GivesTheParentAndStartTimeOrNothing) {
  ProcessStart start;
  const bool parsed = parse_start(GetParam().stat.c_str(), start);
  ASSERT_EQ(parsed, GetParam().start.has_value());
  if (!parsed) return;
  EXPECT_EQ(start.parent, GetParam().start->parent);
  EXPECT_EQ(start.start_time, GetParam().start->start_time);
}

INSTANTIATE_TEST_SUITE_P(Stats, ParseStart, testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordName, NamesTheProcessByItsIdAndStartTime) {
  char name[NAME_SIZE];
  record_name(name, 4194304, 18446744073709551615ull);
  EXPECT_STREQ(name, "engine-4194304-18446744073709551615.end");
}

}  // namespace
}  // namespace orvane::platform::posix::end_record
