// The web view of one window, from the runtime's first callback to a page on
// screen: environment, controller, document script, first navigation. Every
// step waits for the runtime's answer to the one before; any failure on the
// way is final. Event-loop thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "desktop/navigation_rule.h"
#include "desktop/status.h"
#include "desktop/win32/app_window.h"
#include "desktop/win32/com/webview2.h"

namespace orvane::desktop::win32 {

// Asks the runtime for an environment, whose outcome comes to `handler`.
using EnvironmentStarter =
    std::function<Status(webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)>;

class WebViewHost final : public WindowContent {
 public:
  enum class Stage { idle, creating_environment, creating_controller, adding_script, ready, failed };

  // Sends a message to the page; does nothing once the web view is gone. Event-loop thread only.
  using Reply = std::function<void(const std::wstring& message)>;
  // Takes a string message from the top-level document whose address the runtime reports as `source`.
  using MessageHandler = std::function<void(const std::wstring& source, const std::wstring& message, Reply reply)>;
  // Decides a navigation of the top-level document to `address`, set off by
  // `cause`, before its request leaves: true lets it go on.
  using NavigationFilter = std::function<bool(const std::wstring& address, NavigationCause cause)>;

  // Decides whether a download from `address` may start: true leaves it to the runtime.
  using DownloadFilter = std::function<bool(const std::wstring& address)>;

  struct Options {
    HWND parent = nullptr;
    std::wstring url = {};
    std::wstring document_script = {};
    MessageHandler on_message = {};
    // None lets every navigation with a known address go on. Frames navigate as they would.
    NavigationFilter allow_navigation = {};
    // None lets every download start. One that starts is the runtime's own
    // download UI's to show and carry out: the host never takes it over,
    // so nothing is written behind that UI's back.
    DownloadFilter allow_download = {};
    // The document a load of the top-level page that found no server shows
    // instead of the runtime's own error text; asked for at each such
    // failure. None keeps the runtime's text.
    std::function<std::wstring()> failure_page = {};
    // Called once: the web view shows its first page, or failed for good.
    std::function<void(const Status& outcome)> on_settled = {};
  };

  explicit WebViewHost(Options options);
  // Closes the web view; the runtime's later callbacks find nothing to act on.
  ~WebViewHost() override;
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // Asks for the environment through `start`; a refusal fails the host at once.
  void start(const EnvironmentStarter& start);
  // Fails the host with `reason`, unless it is ready or has failed already.
  void give_up(const std::string& reason);
  Stage stage() const;

  void fit(const RECT& area) override;
  void window_moved() override;
  void take_focus() override;
  // While the failure page shows, loads the address that failed instead:
  // the script was meant for that page, and a reload is what the Shell runs there.
  Status run_script(const std::wstring& script) override;
  Status retry_failed_load() override;
  Status show_failure_page() override;
  // Hidden, the web view is made invisible, asked to suspend and to use less
  // memory where the runtime offers that; shown, the opposite, in reverse.
  void set_visible(bool visible) override;

  // The host's state, which the runtime's callbacks hold weakly (defined in the .cpp).
  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace orvane::desktop::win32
