// Keeping a web view's top-level page where the application's navigation rule allows.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "desktop/navigation_rule.h"

namespace orvane::desktop::gtk {

// Hands an address to the system's default handler, off the event loop.
using ExternalOpener = std::function<void(std::string address)>;

// Holds the top-level page of `view` to `rule`: a main-frame load of another
// address stops before anything of it shows, the page before it stays, and
// `open_externally` gets the addresses the rule hands over. Frames load as
// they would. Call before the window puts its error page on "load-failed":
// a failure this guard takes must show no error page.
void guard_navigation(WebKitWebView* view, NavigationRule rule, ExternalOpener open_externally);

}  // namespace orvane::desktop::gtk
