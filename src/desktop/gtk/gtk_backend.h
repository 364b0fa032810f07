// What the GTK backend offers beyond the facility's interface: its run with
// replaced services, its windows' web views and whether its tray shows (for
// test programs).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "desktop/app.h"
#include "desktop/gtk/bridge_worker.h"

namespace orvane::desktop::gtk {

struct BackendOptions {
  // Opens URLs for the bridge instead of the system's default handler.
  std::function<bool(const std::string& url)> open_url = {};
  // Told of every decided bridge request.
  BridgeObserver on_bridge_request = {};
};

// run_application with the options above.
Status run_application(const AppConfig& config, AppHooks hooks, BackendOptions options);

// The web view of a window of this backend; null for another window or one
// that is gone. Event-loop thread only.
WebKitWebView* web_view_of(Window& window);

// True while a notification area shows one of the application's tray icons,
// which is when hiding a window hides it rather than minimising it; false for
// another backend's application. Event-loop thread only.
bool tray_shown(App& app);

}  // namespace orvane::desktop::gtk
