// Where a window's top-level page may go: to the window's own origin and to
// the application's local content. An address elsewhere is kept out of the
// window; when a user's click on a link led there, it is handed to the
// system's default handler if it lies within the opener's URL scope, as a
// link the link rule takes over is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/bridge/origin.h"

namespace orvane::desktop {

enum class NavigationOutcome {
  proceed,          // the window's own origin, or the application's local content
  open_externally,  // kept out of the window, and handed to the system's default handler
  keep_out,         // kept out of the window; nothing opens
};

// What set a top-level navigation off.
enum class NavigationCause {
  user_click,  // the user clicked a link, and no redirect came between
  other,       // a script, a redirect, a page load, the application itself
};

class NavigationRule {
 public:
  // For a window that shows `home_url`. `local_scheme` is the scheme the
  // backend serves the local content under (empty: it serves none);
  // `url_scope` holds the patterns of the addresses that open externally
  // (empty: none does).
  NavigationRule(std::string_view home_url, std::string_view local_scheme, std::vector<std::string> url_scope);

  // What becomes of a top-level navigation to `address` that `cause` set off.
  NavigationOutcome decide(std::string_view address, NavigationCause cause) const;
  // Whether `address` belongs to the window: its own origin or the local content.
  bool is_own(std::string_view address) const;
  // How the window's own addresses begin, as a web view writes them
  // (lowercase scheme and host, no default port): its origin with the "/"
  // after it, the blobs that origin makes, and the local scheme with its ":".
  std::vector<std::string> own_prefixes() const;

 private:
  std::optional<bridge::Origin> home_;  // none when the window's address has no usable origin
  std::string local_scheme_;            // lowercase
  std::vector<std::string> url_scope_;
};

}  // namespace orvane::desktop
