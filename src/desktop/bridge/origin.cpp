#include "desktop/bridge/origin.h"

#include "desktop/bridge/ascii.h"

namespace orvane::desktop::bridge {
namespace {

constexpr int MAX_PORT = 65535;

struct DefaultPort {
  std::string_view scheme;
  int port;
};

constexpr DefaultPort DEFAULT_PORTS[] = {{"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}};

// Leaves out '@', '[' and '%', so an authority with user information, an IPv6 literal or percent
// escapes has no origin.
bool is_host_char(char c) { return is_ascii_alnum(c) || c == '-' || c == '.'; }

// The port text after ':'; empty means no port. Nothing when not a port number.
std::optional<std::optional<int>> parse_port(std::string_view text) {
  if (text.empty()) return std::optional<int>();
  // Five digits reach at most 99999, so the sum below cannot overflow an int.
  if (text.size() > 5) return std::nullopt;
  int port = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > MAX_PORT) return std::nullopt;
  return std::optional<int>(port);
}

std::optional<int> drop_default_port(std::string_view scheme, std::optional<int> port) {
  // https with 443 becomes no port, equal to a URL that names none; https with 8443 keeps it.
  for (const auto& known : DEFAULT_PORTS)
    if (known.scheme == scheme && port == known.port) return std::nullopt;
  return port;
}

// Fills host and port from the authority ("host[:port]").
bool parse_authority(std::string_view authority, Origin& origin) {
  const auto colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) return false;
  for (const char c : host)
    if (!is_host_char(c)) return false;
  // The test for npos is needed because npos + 1 wraps to 0 and would take the whole authority as
  // the port.
  const auto port = parse_port(colon == std::string_view::npos ? "" : authority.substr(colon + 1));
  if (!port) return false;
  origin.host = to_ascii_lower(host);
  // Relies on the scheme being set and lowered already, since the table holds lower-case names.
  origin.port = drop_default_port(origin.scheme, *port);
  return true;
}

}  // namespace

std::optional<Origin> parse_origin(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || !is_url_scheme(url.substr(0, scheme_end))) return std::nullopt;
  Origin origin;
  origin.scheme = to_ascii_lower(url.substr(0, scheme_end));
  const std::string_view rest = url.substr(scheme_end + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (!parse_authority(authority, origin)) return std::nullopt;
  return origin;
}

}  // namespace orvane::desktop::bridge
