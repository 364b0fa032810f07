// The content filter that holds a window's top-level page to its own
// addresses inside WebKit's web process, where every load of the top frame,
// each redirect of it included, is checked before its request goes out;
// frames are left alone. The navigation policy cannot do that by itself: it
// hears of frames' navigations without telling them from the top frame's.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/navigation_rule.h"
#include "desktop/status.h"

namespace orvane::desktop::gtk {

// The filter's rules, in WebKit's content-blocker JSON: every top-frame
// document is blocked but those whose address begins with one of `own_prefixes`.
std::string navigation_filter_rules(const std::vector<std::string>& own_prefixes);

// Gets the filter (a new reference) or why it could not be made.
using FilterReady = std::function<void(Result<WebKitUserContentFilter*> filter)>;

// Compiles the filter for `rule` off the event loop and hands it to `ready`
// on it. The compiled form lives in a private temporary folder only while it
// is made: WebKit keeps it in memory from then on.
void make_navigation_filter(const NavigationRule& rule, FilterReady ready);

}  // namespace orvane::desktop::gtk
