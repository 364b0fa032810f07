// The port probe and the health check over Winsock, against listeners of this test.
#include "engine/probes.h"

#include <gtest/gtest.h>

#include <string>

#include "win32/support/loopback_listener.h"

namespace orvane {
namespace {

using test::LoopbackListener;

struct HealthCase {
  const char* name;
  LoopbackListener::Behaviour behaviour;
  bool healthy;
};

// Long enough to push the " 200" of its case past byte 256: 19 bytes of status line, 7 of header
// name, 300 of padding and 4 of line breaks put it at bytes 331 to 334.
const std::string PADDING(300, 'x');

// "HTTP/1.1 200" is exactly 12 bytes and still counts as unhealthy, so the right code alone is not
// enough.
const HealthCase HEALTH_CASES[] = {
    {"ok_with_headers",
     [](SOCKET s) { test::send_text(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{}"); }, true},
    {"exactly_12_bytes_then_silence", [](SOCKET s) { test::send_text(s, "HTTP/1.1 200"); }, false},
    {"status_503", [](SOCKET s) { test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\n\r\n"); }, false},
    {"200_only_after_byte_256",
     [](SOCKET s) { test::send_text(s, "HTTP/1.1 503 Busy\r\nX-Pad: " + PADDING + "\r\n\r\n 200"); }, false},
    {"200_only_in_a_later_receive",
     [](SOCKET s) {
       // Waiting for the peer to close before sending the rest keeps TCP from delivering both
       // parts in one receive.
       test::send_text(s, "HTTP/1.1 503 Service Unavailable\r\n");
       // The second part could only be seen by a second receive, which never comes.
       test::wait_for_peer_close(s);
       test::send_text(s, "X: 200\r\n\r\n");
     },
     false},
    {"closes_at_once", [](SOCKET s) { ::shutdown(s, SD_BOTH); }, false},
    {"silent", [](SOCKET) {}, false},
};

class Win32HealthCheck : public testing::TestWithParam<HealthCase> {};

TEST_P(Win32HealthCheck, JudgesTheFirstReceive) {
  const LoopbackListener listener(GetParam().behaviour);
  EXPECT_EQ(engine_healthy(listener.port()), GetParam().healthy);
  // The whole request must arrive in every case, including those that get no reply.
  EXPECT_EQ(listener.received(), health_request(listener.port()));
}

// These names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, Win32HealthCheck, testing::ValuesIn(HEALTH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Win32PortProbe, SeesAListenerThatNeverAnswersAndSendsItNothing) {
  const LoopbackListener listener([](SOCKET) {});
  EXPECT_TRUE(port_in_use(listener.port()));
  // The probe may connect but must not write, so the listener sees an empty request.
  EXPECT_EQ(listener.received(), "");
}

TEST(Win32PortProbe, NothingListening) {
  const auto port = test::closed_port();
  EXPECT_FALSE(port_in_use(port));
  EXPECT_FALSE(engine_healthy(port));
}

}  // namespace
}  // namespace orvane
