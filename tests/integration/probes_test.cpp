// The probes against a listener that only Linux tests here: one on ::1 alone.
#include "engine/probes.h"

#include <gtest/gtest.h>

#include "support/loopback_server.h"

namespace orvane {
namespace {

using test::LoopbackServer;

TEST(PortProbe, AnIpv6OnlyListenerIsNotSeen) {
  LoopbackServer server([](test::Socket s) { test::send_text(s, "HTTP/1.1 200 OK\r\n\r\n"); },
                        test::LoopbackFamily::ipv6_only);
  EXPECT_FALSE(port_in_use(server.port()));
  EXPECT_FALSE(engine_healthy(server.port()));
}

}  // namespace
}  // namespace orvane
