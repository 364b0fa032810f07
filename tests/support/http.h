// A plain HTTP exchange with a server on 127.0.0.1, for end-to-end checks.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::test {

// Sends `request` as it is and gives everything received until the server
// closes (or nothing arrives for 10 s); empty when the connection fails.
std::string http_exchange(std::uint16_t port, const std::string& request);

// A request with "Connection: close" and the given Host header.
std::string http_request(const std::string& method, const std::string& path,
                         const std::string& host = "127.0.0.1:9876");

}  // namespace orvane::test
