// The port probe and the health check against real listeners on loopback.
#include "engine/probes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/loopback_server.h"

namespace orvane {
namespace {

using test::LoopbackServer;
using test::Socket;

struct HealthCase {
  const char* name;
  LoopbackServer::Behaviour behaviour;
  bool healthy;
};

// Long enough to push what follows beyond byte 256. In the case that uses it, 26 bytes come before
// the padding and 4 after, so " 200" starts at offset 330.
const std::string PADDING(300, 'x');

// Together the cases pin down the rule: " 200" has to appear within the first 256 bytes of one
// receive, and 12 bytes are too few even when they end in 200. The position does not matter, which
// is why a 503 with "Retry-After: 200" counts as healthy. The garbage case passes its length of 25
// because the text contains a zero byte that would otherwise end the string.
const HealthCase HEALTH_CASES[] = {
    {"ok_with_headers",
     [](Socket s) {
       test::send_text(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
     },
     true},
    {"ok_without_length",
     [](Socket s) { test::send_text(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{}"); }, true},
    {"exactly_12_bytes_then_silence", [](Socket s) { test::send_text(s, "HTTP/1.1 200"); }, false},
    {"status_503",
     [](Socket s) { test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"); }, false},
    {"status_503_without_length", [](Socket s) { test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\n\r\n"); },
     false},
    {"status_503_with_200_in_a_header",
     [](Socket s) { test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 200\r\n\r\n"); }, true},
    {"200_only_after_byte_256",
     [](Socket s) { test::send_text(s, "HTTP/1.1 503 Busy\r\nX-Pad: " + PADDING + "\r\n\r\n 200"); }, false},
    {"200_only_in_a_later_receive",
     [](Socket s) {
       // These 34 bytes are more than the minimum and hold no " 200", so they settle the verdict
       // by themselves.
       test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\n");
       // The second part could only be seen by a second receive, which never comes.
       test::wait_for_peer_close(s);
       // This part does contain " 200" and would turn the verdict to healthy if the check read on.
       test::send_text(s, "X: 200\r\n\r\n");
     },
     false},
    {"closes_at_once", test::shut_down, false},
    {"garbage", [](Socket s) { test::send_text(s, std::string("\xFF\x00\x13garbage without status", 25)); }, false},
    {"silent", test::never_answer, false},
};

class HealthCheck : public testing::TestWithParam<HealthCase> {};

TEST_P(HealthCheck, JudgesTheFirstReceive) {
  const LoopbackServer server(GetParam().behaviour);
  EXPECT_EQ(engine_healthy(server.port()), GetParam().healthy);
  // The request is compared in full, including for the cases judged unhealthy, so the check must
  // have sent it whatever the reply was.
  EXPECT_EQ(server.received(), health_request(server.port()));
}

// The case names become test names, so they must be unique and limited to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Replies, HealthCheck, testing::ValuesIn(HEALTH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// An accepted connection is enough for the port to count as in use. The empty received text shows
// that the probe wrote no bytes, unlike the health check.
TEST(PortProbe, SeesAListenerThatNeverAnswersAndSendsItNothing) {
  const LoopbackServer server(test::never_answer);
  EXPECT_TRUE(port_in_use(server.port()));
  EXPECT_EQ(server.received(), "");
}

// With no listener, both functions must answer false rather than fail in some other way.
TEST(PortProbe, NothingListening) {
  const auto port = test::closed_port();
  EXPECT_FALSE(port_in_use(port));
  EXPECT_FALSE(engine_healthy(port));
}

}  // namespace
}  // namespace orvane
