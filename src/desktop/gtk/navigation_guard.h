// Keeping a web view's top-level page where the application's navigation rule allows.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "desktop/navigation_rule.h"

namespace orvane::desktop::gtk {

// Hands an address to the system's default handler, off the event loop.
using ExternalOpener = std::function<void(std::string address)>;

// Holds the top-level page of `view` to `rule` before any request of another
// address leaves, redirects included: `filter` (see navigation_filter.h)
// stops those loads in the web process, the page before stays, and
// `open_externally` gets the addresses the rule hands over, those of a
// user's click. Without a filter every navigation to another address is
// refused at its decision, frames' too, as nothing tells them apart there;
// with one, frames load as they would. Call before the view's first load,
// and before the window puts its error page on "load-failed": a failure
// this guard takes must show no error page.
void guard_navigation(WebKitWebView* view, NavigationRule rule, WebKitUserContentFilter* filter,
                      ExternalOpener open_externally);

}  // namespace orvane::desktop::gtk
