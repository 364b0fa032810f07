// Probes of the Engine's port: blocking, stateless, callable from any thread.
// Every failure is a "no".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The Engine's TCP port on 127.0.0.1.
inline constexpr std::uint16_t ENGINE_PORT = 9876;

// True when a TCP connection to 127.0.0.1:port is established within 300 ms.
bool port_in_use(std::uint16_t port = ENGINE_PORT);

// True when the listener on the port answers the health request, in its first
// receive of at most 256 bytes, with at least 13 bytes that contain " 200".
bool engine_healthy(std::uint16_t port = ENGINE_PORT);

// The process listening on the port, if one can be found.
std::optional<std::uint32_t> port_owner_pid(std::uint16_t port = ENGINE_PORT);

// The 65-byte health request for the port.
std::string health_request(std::uint16_t port = ENGINE_PORT);

// The health rule applied to the bytes of the first receive.
bool health_reply_ok(std::string_view first_receive);

}  // namespace orvane
