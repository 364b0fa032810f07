#include "desktop/gtk/page_origin.h"

#include <glib.h>

#include <optional>
#include <string>
#include <tuple>

namespace orvane::desktop::gtk {
namespace {

using Origin = std::tuple<std::string, std::string, int>;

std::optional<Origin> origin_of(std::string_view address) {
  // Scheme normalisation makes an explicit default port equal to none; GUri
  // gives the scheme in lower case.
  GUri* uri = g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_SCHEME_NORMALIZE, nullptr);
  if (uri == nullptr) return std::nullopt;
  const char* host = g_uri_get_host(uri);
  Origin origin{g_uri_get_scheme(uri), host ? host : "", g_uri_get_port(uri)};
  g_uri_unref(uri);
  return origin;
}

}  // namespace

bool same_origin(std::string_view first, std::string_view second) {
  const auto a = origin_of(first);
  const auto b = origin_of(second);
  if (!a || !b) return false;
  const auto& [scheme_a, host_a, port_a] = *a;
  const auto& [scheme_b, host_b, port_b] = *b;
  return scheme_a == scheme_b && g_ascii_strcasecmp(host_a.c_str(), host_b.c_str()) == 0 && port_a == port_b;
}

}  // namespace orvane::desktop::gtk
