// TCP connections to the IPv4 loopback address, with time limits on every step.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvane::platform {

class TcpConnection {
 public:
  // Connects to 127.0.0.1:port, allowing `limit` for the connection to be
  // established; nothing on refusal, time-out or any other failure.
  static std::optional<TcpConnection> connect_loopback(std::uint16_t port, std::chrono::milliseconds limit);

  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;
  ~TcpConnection();

  // Time limits for each later send and receive call; false if the OS refused.
  bool set_send_timeout(std::chrono::milliseconds limit);
  bool set_receive_timeout(std::chrono::milliseconds limit);

  // Sends every byte, continuing short sends. False on any error or time-out.
  // A peer that has gone away makes this fail; it never raises a signal.
  bool send_all(std::string_view data);

  // One receive call into `buffer`: the number of bytes received (0 when the
  // peer closed), or nothing on an error or time-out.
  std::optional<std::size_t> receive_once(std::span<char> buffer);

 private:
  explicit TcpConnection(std::intptr_t socket) : socket_(socket) {}
  std::intptr_t socket_;
};

}  // namespace orvane::platform
