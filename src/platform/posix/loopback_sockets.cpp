#include "platform/posix/loopback_sockets.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "platform/posix/proc.h"

namespace orvane::platform::posix {
namespace {

constexpr std::string_view LISTEN_STATE = "0A";

// An address as the kernel stores it: network byte order, 4 or 16 bytes.
struct Address {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t size = 0;
};

constexpr std::uint8_t LOOPBACK[] = {127, 0, 0, 1};
constexpr std::uint8_t ANY[] = {0, 0, 0, 0};
constexpr std::uint8_t MAPPED_PREFIX[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

std::vector<std::string_view> split_fields(std::string_view row) {
  std::vector<std::string_view> fields;
  while (true) {
    const auto start = row.find_first_not_of(" \t");
    if (start == std::string_view::npos) return fields;
    row.remove_prefix(start);
    const auto end = row.find_first_of(" \t");
    fields.push_back(row.substr(0, end));
    row.remove_prefix(end == std::string_view::npos ? row.size() : end);
  }
}

template <class Number>
std::optional<Number> parse_number(std::string_view text, int base) {
  Number value{};
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The kernel prints an address as 32-bit words in hexadecimal, each word read
// from memory in the host's byte order: copying each word's value back into
// memory the same way gives the address's bytes in network order again.
std::optional<Address> parse_address(std::string_view hex) {
  if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
  Address address;
  address.size = hex.size() / 2;
  for (std::size_t word = 0; word < address.size / 4; ++word) {
    const auto value = parse_number<std::uint32_t>(hex.substr(word * 8, 8), 16);
    if (!value) return std::nullopt;
    std::memcpy(address.bytes.data() + word * 4, &*value, 4);
  }
  return address;
}

bool ipv4_is(const std::uint8_t* bytes, const std::uint8_t (&expected)[4]) {
  return std::memcmp(bytes, expected, 4) == 0;
}

std::optional<LoopbackRank> rank_of(const Address& address) {
  const std::uint8_t* bytes = address.bytes.data();
  if (address.size == 4) {
    if (ipv4_is(bytes, LOOPBACK)) return LoopbackRank::exact_ipv4;
    if (ipv4_is(bytes, ANY)) return LoopbackRank::wildcard_ipv4;
    return std::nullopt;
  }
  if (std::memcmp(bytes, MAPPED_PREFIX, sizeof MAPPED_PREFIX) == 0) {
    if (ipv4_is(bytes + 12, LOOPBACK)) return LoopbackRank::exact_mapped;
    if (ipv4_is(bytes + 12, ANY)) return LoopbackRank::wildcard_mapped;
    return std::nullopt;
  }
  // The tables do not say whether a socket on :: is IPv6-only; it is taken to
  // take IPv4 too, as it does unless its program asked otherwise.
  const bool any = std::all_of(address.bytes.begin(), address.bytes.end(), [](std::uint8_t b) { return b == 0; });
  return any ? std::optional(LoopbackRank::wildcard_ipv6) : std::nullopt;
}

}  // namespace

// A row: "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...",
// the local address written "ADDRESS:PORT" in hexadecimal.
std::optional<LoopbackSocket> parse_loopback_socket(std::string_view row, std::uint16_t port) {
  const auto fields = split_fields(row);
  if (fields.size() < 10 || fields[3] != LISTEN_STATE) return std::nullopt;
  const auto colon = fields[1].find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  if (parse_number<std::uint16_t>(fields[1].substr(colon + 1), 16) != port) return std::nullopt;
  const auto address = parse_address(fields[1].substr(0, colon));
  const auto rank = address ? rank_of(*address) : std::nullopt;
  const auto inode = parse_number<unsigned long>(fields[9], 10);
  if (!rank || !inode || *inode == 0) return std::nullopt;
  return LoopbackSocket{*inode, *rank};
}

std::vector<LoopbackSocket> loopback_sockets(std::uint16_t port) {
  std::vector<LoopbackSocket> sockets;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    const auto content = read_small_file(table);
    if (!content) continue;
    std::string_view rows = *content;
    while (!rows.empty()) {
      const auto end = rows.find('\n');
      if (const auto socket = parse_loopback_socket(rows.substr(0, end), port)) sockets.push_back(*socket);
      rows.remove_prefix(end == std::string_view::npos ? rows.size() : end + 1);
    }
  }
  return sockets;
}

}  // namespace orvane::platform::posix
