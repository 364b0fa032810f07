// The Win32 and WebView2 backend of the desktop: the application, its windows
// with their web views, its notification-area icons and its message loop.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app_core.h"
#include "desktop/bridge_worker.h"
#include "desktop/tray_icon_handle.h"
#include "desktop/win32/app_window.h"
#include "desktop/win32/end_request.h"
#include "desktop/win32/tray/notify_icon.h"
#include "desktop/win32/web_view_host.h"

namespace orvane::desktop::win32 {

// What a test program may put in place of the system's parts.
struct BackendOptions {
  // Default: the installed runtime (or a WebView2Loader.dll beside the program).
  EnvironmentStarter start_environment = {};
  // Default: the system's URL handler.
  std::function<bool(const std::string& url)> open_url = {};
  // Default: the real notification area and popup menus.
  TrayShell tray_shell = {};
  // How long start-up waits for the web views before giving up on the runtime.
  std::chrono::milliseconds runtime_patience = std::chrono::seconds(60);
};

class Win32App final : public AppCore<AppWindow, TrayIconHandle<NotifyIcon>> {
 public:
  Win32App(const AppConfig& config, BackendOptions options);
  ~Win32App() override;

  // Opens the configured windows, waits until their web views show a page,
  // then calls the setup hook. Event-loop thread, bound first; an error is fatal.
  Status start(AppHooks hooks);
  // Dispatches the event-loop thread's messages until an exit request; gives its code.
  int run_event_loop();
  // Takes the icons out of the notification area, closes the windows and lets
  // go of what start-up made. Event-loop thread.
  void tear_down();

  Status create_tray(TrayConfig config) override;
  TrayPresence tray_presence() override;
  Status request_exit(int code) override;

 private:
  Status open_window(const WindowConfig& config, const AppHooks& hooks);
  Status wait_for_web_views();
  Status listen_for_end_requests(const decltype(AppHooks::on_end_request)& on_end_request);

  const AppConfig config_;
  const BackendOptions options_;
  const std::shared_ptr<BridgeWorker> bridge_;
  // A window's web view from its opening until start() has seen it settle.
  struct Opening {
    std::string label;
    WebViewHost* host;  // owned by its window
    std::shared_ptr<std::optional<Status>> outcome;
  };

  HICON small_icon_ = nullptr;
  std::vector<Opening> openings_;                   // event-loop thread only
  std::unique_ptr<EndRequestWindow> end_requests_;  // event-loop thread only
};

// run_application with the options above.
Status run_application(const AppConfig& config, AppHooks hooks, BackendOptions options);

}  // namespace orvane::desktop::win32
