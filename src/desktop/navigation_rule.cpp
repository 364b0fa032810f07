#include "desktop/navigation_rule.h"

#include "desktop/bridge/ascii.h"
#include "desktop/bridge/url_scope.h"

namespace orvane::desktop {
namespace {

// The scheme `address` starts with, lowercase; empty when it has none.
std::string scheme_of(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || !bridge::is_url_scheme(address.substr(0, colon))) return {};
  return bridge::to_ascii_lower(address.substr(0, colon));
}

std::string serialized(const bridge::Origin& origin) {
  std::string text = origin.scheme + "://" + origin.host;
  if (origin.port) text += ":" + std::to_string(*origin.port);
  return text;
}

}  // namespace

NavigationRule::NavigationRule(std::string_view home_url, std::string_view local_scheme,
                               std::vector<std::string> url_scope)
    : home_(bridge::parse_origin(home_url)),
      local_scheme_(bridge::to_ascii_lower(local_scheme)),
      url_scope_(std::move(url_scope)) {}

NavigationOutcome NavigationRule::decide(std::string_view address, NavigationCause cause) const {
  if (is_own(address)) return NavigationOutcome::proceed;
  // Only the user's own click may start another program: a page, its scripts
  // or a server's redirect must not launch anything behind the user's back.
  if (cause == NavigationCause::user_click && bridge::is_in_url_scope(address, url_scope_))
    return NavigationOutcome::open_externally;
  return NavigationOutcome::keep_out;
}

bool NavigationRule::is_own(std::string_view address) const {
  const std::string scheme = scheme_of(address);
  // Whatever the host, the backend answers every address of its local
  // scheme from the application's own files: nothing foreign shows there.
  if (!local_scheme_.empty() && scheme == local_scheme_) return true;
  // A blob belongs to the origin that made it, written after "blob:".
  if (scheme == "blob") address.remove_prefix(scheme.size() + 1);
  const auto origin = bridge::parse_origin(address);
  return home_ && origin && *origin == *home_;
}

std::vector<std::string> NavigationRule::own_prefixes() const {
  std::vector<std::string> prefixes;
  if (home_) {
    prefixes.push_back(serialized(*home_) + "/");
    prefixes.push_back("blob:" + serialized(*home_) + "/");
  }
  if (!local_scheme_.empty()) prefixes.push_back(local_scheme_ + ":");
  return prefixes;
}

}  // namespace orvane::desktop
