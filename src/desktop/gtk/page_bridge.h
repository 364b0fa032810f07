// The page bridge inside one web view: window.orvane in every page, and the
// relay that carries its requests to the application from a script world of
// its own.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "desktop/bridge_worker.h"

namespace orvane::desktop::gtk {

// Adds the bridge's scripts (and, with `intercept_links`, the link rule) to
// the view's content manager and answers the requests of its pages through
// `service`, as coming from the window `label`. Call before the first load.
void install_page_bridge(WebKitWebView* view, const std::string& label, std::shared_ptr<BridgeWorker> service,
                         bool intercept_links);

}  // namespace orvane::desktop::gtk
