// The port probe and the health check against real listeners on loopback.
#include "engine/probes.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>

#include "support/loopback_server.h"

namespace orvane {
namespace {

using test::LoopbackServer;

// A port that nothing listens on: a listener's port, taken after it closed.
std::uint16_t closed_port() {
  std::uint16_t port;
  {
    LoopbackServer server([](int) {});
    port = server.port();
  }
  return port;
}

struct HealthCase {
  const char* name;
  LoopbackServer::Behaviour behaviour;
  bool healthy;
};

const std::string PADDING(300, 'x');

const HealthCase HEALTH_CASES[] = {
    {"ok_with_headers",
     [](int s) {
       test::send_text(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
     },
     true},
    {"exactly_12_bytes_then_silence", [](int s) { test::send_text(s, "HTTP/1.1 200"); }, false},
    {"status_503", [](int s) { test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"); },
     false},
    {"status_503_with_200_in_a_header",
     [](int s) { test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 200\r\n\r\n"); }, true},
    {"200_only_after_byte_256",
     [](int s) { test::send_text(s, "HTTP/1.1 503 Busy\r\nX-Pad: " + PADDING + "\r\n\r\n 200"); }, false},
    {"200_only_in_a_later_receive",
     [](int s) {
       test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\n");
       // The second part could only be seen by a second receive, which never comes.
       test::wait_for_peer_close(s);
       test::send_text(s, "X: 200\r\n\r\n");
     },
     false},
    {"closes_at_once", [](int s) { ::shutdown(s, SHUT_RDWR); }, false},
    {"garbage", [](int s) { test::send_text(s, std::string("\xFF\x00\x13garbage without status", 25)); }, false},
    {"silent", [](int) {}, false},
};

class HealthCheck : public testing::TestWithParam<HealthCase> {};

TEST_P(HealthCheck, JudgesTheFirstReceive) {
  LoopbackServer server(GetParam().behaviour);
  EXPECT_EQ(engine_healthy(server.port()), GetParam().healthy);
  EXPECT_EQ(server.received(), health_request(server.port()));
}

INSTANTIATE_TEST_SUITE_P(Replies, HealthCheck, testing::ValuesIn(HEALTH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortProbe, SeesAListenerThatNeverAnswersAndSendsItNothing) {
  LoopbackServer server([](int) {});
  EXPECT_TRUE(port_in_use(server.port()));
  EXPECT_EQ(server.received(), "");
}

TEST(PortProbe, NothingListening) {
  const auto port = closed_port();
  EXPECT_FALSE(port_in_use(port));
  EXPECT_FALSE(engine_healthy(port));
}

TEST(PortProbe, AnIpv6OnlyListenerIsNotSeen) {
  LoopbackServer server([](int s) { test::send_text(s, "HTTP/1.1 200 OK\r\n\r\n"); }, AF_INET6);
  EXPECT_FALSE(port_in_use(server.port()));
  EXPECT_FALSE(engine_healthy(server.port()));
}

}  // namespace
}  // namespace orvane
