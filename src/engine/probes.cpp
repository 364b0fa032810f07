#include "engine/probes.h"

#include <array>
#include <chrono>

#include "platform/process.h"
#include "platform/socket.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr auto PORT_PROBE_CONNECT_LIMIT = 300ms;
constexpr auto HEALTH_CONNECT_LIMIT = 500ms;
constexpr auto HEALTH_SEND_LIMIT = 1s;
constexpr auto HEALTH_RECEIVE_LIMIT = 1500ms;
constexpr std::size_t HEALTH_REPLY_BYTES = 256;
constexpr std::size_t HEALTH_REPLY_MIN_BYTES = 13;

}  // namespace

bool port_in_use(std::uint16_t port) {
  return platform::TcpConnection::connect_loopback(port, PORT_PROBE_CONNECT_LIMIT).has_value();
}

bool engine_healthy(std::uint16_t port) {
  auto connection = platform::TcpConnection::connect_loopback(port, HEALTH_CONNECT_LIMIT);
  if (!connection) return false;
  // A limit the OS refuses is not worth failing over: go on without it.
  (void)connection->set_receive_timeout(HEALTH_RECEIVE_LIMIT);
  (void)connection->set_send_timeout(HEALTH_SEND_LIMIT);
  if (!connection->send_all(health_request(port))) return false;
  std::array<char, HEALTH_REPLY_BYTES> reply;
  const auto received = connection->receive_once(reply);
  return received && health_reply_ok({reply.data(), *received});
}

std::optional<std::uint32_t> port_owner_pid(std::uint16_t port) { return platform::listening_process(port); }

std::string health_request(std::uint16_t port) {
  return "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
}

bool health_reply_ok(std::string_view first_receive) {
  // The pattern is ASCII, and lossy UTF-8 decoding never swallows an ASCII
  // byte, so searching the raw bytes gives the same answer as the decoded text.
  return first_receive.size() >= HEALTH_REPLY_MIN_BYTES && first_receive.find(" 200") != std::string_view::npos;
}

}  // namespace orvane
