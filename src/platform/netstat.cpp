#include "platform/netstat.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/loopback_listener.h"
#include "platform/utf8.h"

namespace orvane::platform {
namespace {

// Non-ASCII letters whose upper case holds ASCII letters ("ﬆ" is "ST", "ı" is
// "I"), with their full upper-case mappings. Only ASCII matters when looking
// for "LISTENING", so every other non-ASCII letter may keep its own case.
struct SpecialUpper {
  char32_t letter;
  std::u32string_view upper;
};
constexpr SpecialUpper SPECIAL_UPPER[] = {
    {U'\u00DF', U"SS"},      {U'\u0131', U"I"},       {U'\u0149', U"\u02BCN"}, {U'\u017F', U"S"},
    {U'\u01F0', U"J\u030C"}, {U'\u1E96', U"H\u0331"}, {U'\u1E97', U"T\u0308"}, {U'\u1E98', U"W\u030A"},
    {U'\u1E99', U"Y\u030A"}, {U'\u1E9A', U"A\u02BE"}, {U'\uFB00', U"FF"},      {U'\uFB01', U"FI"},
    {U'\uFB02', U"FL"},      {U'\uFB03', U"FFI"},     {U'\uFB04', U"FFL"},     {U'\uFB05', U"ST"},
    {U'\uFB06', U"ST"},
};

std::u32string upper_case(std::u32string_view line) {
  std::u32string upper;
  for (char32_t c : line) {
    if (c >= U'a' && c <= U'z') {
      upper += c - U'a' + U'A';
      continue;
    }
    const auto* special = std::find_if(std::begin(SPECIAL_UPPER), std::end(SPECIAL_UPPER),
                                       [c](const SpecialUpper& entry) { return entry.letter == c; });
    if (special != std::end(SPECIAL_UPPER))
      upper += special->upper;
    else
      upper += c;
  }
  return upper;
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::vector<std::u32string_view> split_fields(std::u32string_view line) {
  std::vector<std::u32string_view> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && !is_white_space(line[i])) continue;
    if (i > start) fields.push_back(line.substr(start, i - start));
    start = i + 1;
  }
  return fields;
}

std::vector<std::u32string_view> split_lines(std::u32string_view text) {
  std::vector<std::u32string_view> lines;
  while (!text.empty()) {
    const auto end = text.find(U'\n');
    auto line = text.substr(0, end);
    if (end != std::u32string_view::npos && line.ends_with(U'\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::u32string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// An optional "+" and one or more ASCII digits, at most 4294967295.
std::optional<std::uint32_t> parse_process_id(std::u32string_view field) {
  if (field.starts_with(U'+')) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char32_t c : field) {
    if (c < U'0' || c > U'9') return std::nullopt;
    value = value * 10 + (c - U'0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The local addresses, as netstat writes them, of listeners that take
// connections to 127.0.0.1. Any other address (127.0.0.2, [::1], a LAN
// address) is some other listener that merely shares the port number.
struct LoopbackAddress {
  std::u32string_view host;
  LoopbackRank rank;
};
constexpr LoopbackAddress LOOPBACK_ADDRESSES[] = {
    {U"127.0.0.1", LoopbackRank::exact_ipv4},  {U"[::ffff:127.0.0.1]", LoopbackRank::exact_mapped},
    {U"0.0.0.0", LoopbackRank::wildcard_ipv4}, {U"[::ffff:0.0.0.0]", LoopbackRank::wildcard_mapped},
    {U"[::]", LoopbackRank::wildcard_ipv6},
};

// The rank of local address "{host}:{port}"; nothing for any other host or
// port ("127.0.0.1:19876" only ends in the port's digits).
std::optional<LoopbackRank> rank_of(std::u32string_view local_address, std::u32string_view port) {
  const auto colon = local_address.rfind(U':');
  if (colon == std::u32string_view::npos || local_address.substr(colon + 1) != port) return std::nullopt;
  const auto host = local_address.substr(0, colon);
  for (const auto& address : LOOPBACK_ADDRESSES) {
    if (address.host == host) return address.rank;
  }
  return std::nullopt;
}

struct Listener {
  LoopbackRank rank;
  std::uint32_t pid;
};

// The listener that `line` shows for the port, if it shows one that takes connections to 127.0.0.1.
std::optional<Listener> loopback_listener(std::u32string_view line, std::u32string_view port) {
  if (upper_case(line).find(U"LISTENING") == std::u32string::npos) return std::nullopt;
  const auto fields = split_fields(line);
  if (fields.size() < 5) return std::nullopt;
  const auto rank = rank_of(fields[1], port);
  if (!rank) return std::nullopt;
  const auto pid = parse_process_id(fields[4]);
  if (!pid) return std::nullopt;
  return Listener{*rank, *pid};
}

std::u32string decimal(std::uint16_t port) {
  const std::string text = std::to_string(port);
  return std::u32string(text.begin(), text.end());
}

}  // namespace

std::optional<std::uint32_t> listening_pid_from_netstat(std::string_view output, std::uint16_t port) {
  const std::u32string text = decode_utf8_lossy(output);
  const std::u32string port_text = decimal(port);
  std::optional<Listener> best;
  for (const auto line : split_lines(text)) {
    const auto listener = loopback_listener(line, port_text);
    if (listener && (!best || listener->rank < best->rank)) best = listener;
  }
  if (!best) return std::nullopt;
  return best->pid;
}

}  // namespace orvane::platform
