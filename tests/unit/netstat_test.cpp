/*
 * Hands literal netstat listings to listening_pid_from_netstat and checks which process id comes
 * back for a port, with nullopt meaning that no line gives a usable one. A parameterized table
 * covers how a line is split and which state and pid texts are accepted. A second table, looped
 * over in one test, covers which local addresses count, and a permutation test covers the ranking
 * when several listeners match. The inputs are constant text and the tests change nothing they
 * share, so they can run in any order.
 */
#include "platform/netstat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

// One listing and the answer expected for port 9876. The name becomes part of the test's name, so
// it has to be unique in the table and hold only letters, digits and underscores.
struct NetstatCase {
  const char* name;
  std::string output;
  std::optional<std::uint32_t> pid;
};

// Has to stay above CASES: both are built at run time in order of definition, and the first row
// copies this text.
const std::string HEADER =
    "\r\nActive Connections\r\n\r\n  Proto  Local Address          Foreign Address        State           PID\r\n";

// The pid is read from the fifth field, while the state may stand in any field: "x  10
// listening-ish" still gives 10. Letter case is ignored by upper-casing, which turns the single
// character U+FB06 into "ST", so LI, ST and ENING make LISTENING. Pids must fit 32 bits:
// 4294967295 is the largest, one more gives nullopt. A line with a bad pid is skipped rather than
// ending the search, so 77 is found after "abc".
const NetstatCase CASES[] = {
    {"crlf_line", HEADER + "  TCP    0.0.0.0:9876           0.0.0.0:0              LISTENING       812\r\n", 812},
    {"lf_line", "  TCP    0.0.0.0:9876           0.0.0.0:0              LISTENING       812\n", 812},
    {"last_line_without_line_feed", "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  812", 812},
    {"mixed_case_state", "  TCP    127.0.0.1:9876  0.0.0.0:0  Listening  44\r\n", 44},
    {"longer_port_does_not_match", "  TCP    127.0.0.1:19876  0.0.0.0:0  LISTENING  44\r\n", std::nullopt},
    {"shorter_port_does_not_match", "  TCP    127.0.0.1:987  0.0.0.0:0  LISTENING  44\r\n", std::nullopt},
    {"non_numeric_pid_skipped_later_line_wins",
     "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  abc\r\n  TCP    127.0.0.1:9876  0.0.0.0:0  LISTENING  77\r\n", 77},
    {"leading_plus_accepted", "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  +812\r\n", 812},
    {"largest_pid", "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  4294967295\r\n", 4294967295u},
    {"pid_over_32_bits_rejected", "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  4294967296\r\n", std::nullopt},
    {"negative_pid_rejected", "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  -5\r\n", std::nullopt},
    {"lone_sign_rejected", "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  +\r\n", std::nullopt},
    {"established_never_taken",
     "  TCP    127.0.0.1:9876  127.0.0.1:50000  ESTABLISHED  90\r\n  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  91\r\n",
     91},
    {"exact_loopback_listener_wins_over_an_earlier_wildcard",
     "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  10\r\n  TCP    127.0.0.1:9876  0.0.0.0:0  LISTENING  20\r\n", 20},
    {"first_line_wins_among_equals",
     "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  10\r\n  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  11\r\n", 10},
    {"listeners_on_other_addresses_are_passed_over",
     "  TCP    127.0.0.2:9876  0.0.0.0:0  LISTENING  5\r\n  TCP    [::1]:9876  [::]:0  LISTENING  6\r\n"
     "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  7\r\n",
     7},
    {"fewer_than_five_fields", "  TCP    0.0.0.0:9876  LISTENING  10\r\n", std::nullopt},
    {"extra_fields_ignored", "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  10  extra\r\n", 10},
    {"state_found_anywhere_in_line", "  TCP    0.0.0.0:9876  0.0.0.0:0  x  10  listening-ish\r\n", 10},
    {"ipv6_address", "  TCP    [::]:9876  [::]:0  LISTENING  33\r\n", 33},
    {"unicode_white_space_separates", "TCP\u30000.0.0.0:9876\u00A00.0.0.0:0\u2003LISTENING\u3000812", 812},
    {"ligature_upper_cases_to_state", "  TCP    0.0.0.0:9876  0.0.0.0:0  LI\uFB06ENING  55\r\n", 55},
    {"invalid_utf8_in_unexamined_field", "  TCP    0.0.0.0:9876  0.0.0.0:\xFF\xFE  LISTENING  66\r\n", 66},
    {"invalid_utf8_in_pid_rejected", "  TCP    0.0.0.0:9876  0.0.0.0:0  LISTENING  6\xFF\r\n", std::nullopt},
    {"empty_output", "", std::nullopt},
};

// Holds no state. The instantiated suite is called Lines/NetstatParse, which keeps it apart from
// the plain TESTs below that use the bare name with another fixture.
class NetstatParse : public testing::TestWithParam<NetstatCase> {};

TEST_P(NetstatParse, FindsTheListeningProcess) {
  EXPECT_EQ(listening_pid_from_netstat(GetParam().output, 9876), GetParam().pid);
}

// Makes one test per row, such as Lines/NetstatParse.FindsTheListeningProcess/crlf_line, so a
// failure names its row and a filter can run it alone.
INSTANTIATE_TEST_SUITE_P(Lines, NetstatParse, testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Local addresses: only a listener that takes connections to 127.0.0.1 on the port counts.
struct AddressCase {
  const char* local_address;
  // True expects the pid 4321 written into the line, false expects nullopt.
  bool counts;
};

// The ::ffff: rows are IPv4 addresses in IPv6 form and count just as the plain ones do. The later
// rows nearly match: 1127.0.0.1:9876 ends with an accepted address, so comparing only the end of
// the field would wrongly take it, and 09876 is refused although its number is equal.
const AddressCase ADDRESS_CASES[] = {
    {"127.0.0.1:9876", true},
    {"0.0.0.0:9876", true},
    {"[::]:9876", true},
    {"[::ffff:127.0.0.1]:9876", true},
    {"[::ffff:0.0.0.0]:9876", true},
    {"127.0.0.2:9876", false},
    {"127.1.0.1:9876", false},
    {"[::1]:9876", false},
    {"10.0.0.5:9876", false},
    {"[fe80::1%4]:9876", false},
    {"[::ffff:127.0.0.2]:9876", false},
    {"127.0.0.1:19876", false},
    {"0.0.0.0:19876", false},
    {"[::]:19876", false},
    {"127.0.0.1:09876", false},
    {"127.0.0.1:98760", false},
    {"1127.0.0.1:9876", false},
    {"x0.0.0.0:9876", false},
    {"127.0.0.1:9876:9876", false},
    {"::9876", false},
    {":9876", false},
    {"9876", false},
    {"127.0.0.1", false},
};

// One test for the whole table: each case alone would cost a process start under Wine.
TEST(NetstatParse, CountsOnlyListenersThatTakeTheLoopbackAddress) {
  for (const auto& address : ADDRESS_CASES) {
    // All rows share one test, so the trace is what tells which address failed.
    SCOPED_TRACE(address.local_address);
    const std::string line = std::string("  TCP    ") + address.local_address + "  0.0.0.0:0  LISTENING  4321\r\n";
    EXPECT_EQ(listening_pid_from_netstat(line, 9876),
              address.counts ? std::optional<std::uint32_t>(4321) : std::nullopt);
  }
}

// One listener of each kind, best first: the one the system gives connections to 127.0.0.1.
const std::vector<std::string> LISTENERS_BEST_FIRST = {
    "  TCP    127.0.0.1:9876           0.0.0.0:0    LISTENING  1\r\n",
    "  TCP    [::ffff:127.0.0.1]:9876  [::]:0       LISTENING  2\r\n",
    "  TCP    0.0.0.0:9876             0.0.0.0:0    LISTENING  3\r\n",
    "  TCP    [::ffff:0.0.0.0]:9876    [::]:0       LISTENING  4\r\n",
    "  TCP    [::]:9876                [::]:0       LISTENING  5\r\n",
};

// Each pid is the line's index plus one, so the table's order is the expected ranking. Every round
// drops the best line left: at best = 2 the lines with pids 3, 4 and 5 remain, and 3 has to win in
// all 6 orders.
TEST(NetstatParse, TheBestListenerWinsInWhateverOrderNetstatPrintsThem) {
  for (std::size_t best = 0; best < LISTENERS_BEST_FIRST.size(); ++best) {
    std::vector<std::string> lines(LISTENERS_BEST_FIRST.begin() + static_cast<std::ptrdiff_t>(best),
                                   LISTENERS_BEST_FIRST.end());
    // next_permutation only steps to later orders and returns false after the last one, so
    // starting from the table's own order would leave some untried.
    std::sort(lines.begin(), lines.end());  // the first of all permutations
    do {
      std::string output;
      for (const auto& line : lines) output += line;
      ASSERT_EQ(listening_pid_from_netstat(output, 9876), static_cast<std::uint32_t>(best + 1)) << output;
    } while (std::next_permutation(lines.begin(), lines.end()));
  }
}

TEST(NetstatParse, PortIsAParameter) {
  const std::string output = "  TCP    0.0.0.0:19876  0.0.0.0:0  LISTENING  5\r\n";
  EXPECT_EQ(listening_pid_from_netstat(output, 19876), 5u);
  EXPECT_EQ(listening_pid_from_netstat(output, 9876), std::nullopt);
}

}  // namespace
}  // namespace orvane::platform
