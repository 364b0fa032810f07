/*
 * Checks the exact bytes of the health request and the verdict on the first bytes received in
 * reply. The reply is judged as raw bytes, so invalid UTF-8 does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/probes.h"

namespace orvane {
namespace {

TEST(HealthRequest, IsTheExact65Bytes) {
  const std::string request = health_request();
  EXPECT_EQ(request, "GET /health HTTP/1.1\r\nHost: 127.0.0.1:9876\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(request.size(), 65u);
}

struct ReplyCase {
  const char* name;
  std::string first_receive;
  bool healthy;
};

// A reply is healthy if it has at least 13 bytes and contains " 200", space included, at any
// place. "HTTP/1.1 200" has the pattern but only 12 bytes.
const ReplyCase REPLIES[] = {
    {"status_line_and_headers", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{}", true},
    {"exactly_12_bytes", "HTTP/1.1 200", false},
    {"exactly_13_bytes", "HTTP/1.1 200 ", true},
    {"nothing_received", "", false},
    {"status_503", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", false},
    {"status_503_with_200_in_a_header", "HTTP/1.1 503 Service Unavailable\r\nX-Retry: 200\r\n\r\n", true},
    {"digits_without_leading_space", "HTTP/1.1 503 code200\r\n\r\n", false},
    {"invalid_utf8_before_pattern", "\xFF\xFE\xFDHTTP/1.1 200 OK\r\n", true},
    {"truncated_sequence_before_pattern", "HTTP/1.1\xE6\x98 200 OK\r\n", true},
};

class HealthReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(HealthReply, FollowsTheRule) { EXPECT_EQ(health_reply_ok(GetParam().first_receive), GetParam().healthy); }

// GoogleTest allows only letters, digits and underscores in these names, hence the underscores in
// the table.
INSTANTIATE_TEST_SUITE_P(Replies, HealthReply, testing::ValuesIn(REPLIES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
