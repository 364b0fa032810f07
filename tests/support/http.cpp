#include "support/http.h"

#include <array>
#include <chrono>

#include "platform/socket.h"

namespace orvane::test {

using namespace std::chrono_literals;

std::string http_exchange(std::uint16_t port, const std::string& request) {
  auto connection = platform::TcpConnection::connect_loopback(port, 1s);
  // The reference Engine answers an update request once a node process of its own has staged the update.
  if (!connection || !connection->set_receive_timeout(10s) || !connection->send_all(request)) return {};
  std::string response;
  std::array<char, 4096> buffer;
  while (const auto received = connection->receive_once(buffer)) {
    if (*received == 0) break;
    response.append(buffer.data(), *received);
  }
  return response;
}

std::string http_request(const std::string& method, const std::string& path, const std::string& host) {
  return method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace orvane::test
