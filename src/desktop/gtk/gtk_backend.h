// What the GTK backend offers beyond the facility's interface: its run with
// replaced services and its windows' web views (for test programs).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "desktop/app.h"
#include "desktop/bridge_worker.h"
#include "desktop/gtk/context_menu.h"
#include "desktop/gtk/download_guard.h"
#include "desktop/gtk/save_dialog.h"

namespace orvane::desktop::gtk {

struct BackendOptions {
  // Opens URLs for the bridge instead of the system's default handler.
  std::function<bool(const std::string& url)> open_url = {};
  // Told of every decided bridge request.
  BridgeObserver on_bridge_request = {};
  // Told of every context menu about to open, as the user would see it.
  ContextMenuObserver on_context_menu = {};
  // Asks where to save a download instead of the desktop's save dialog.
  SaveDialog save_dialog = {};
  // Told of every download's end.
  DownloadObserver on_download = {};
  // Told of every web view made for a window, before its first load.
  std::function<void(WebKitWebView* view)> on_web_view = {};
};

// run_application with the options above.
Status run_application(const AppConfig& config, AppHooks hooks, BackendOptions options);

// The web view of a window of this backend; null for another window or one
// that is gone. Event-loop thread only.
WebKitWebView* web_view_of(Window& window);

}  // namespace orvane::desktop::gtk
