/*
 * Builds the Windows application from its configuration and runs it: one native window with a web
 * view per configured window, tray icons, and the message loop that ends with an exit code.
 * Startup opens the windows first, then dispatches messages until the web views have settled or a
 * shared deadline passes, and then runs the setup hook and begins listening for end requests. Page
 * messages and links bound for outside go through one bridge worker that the windows share. Window
 * startup and the loop depend on messages being dispatched on the same thread, so requests that
 * may come from elsewhere are handed to it.
 */
#include "desktop/win32/win32_app.h"

#include <cstdlib>
#include <utility>

#include "desktop/navigation_rule.h"
#include "desktop/win32/icon_image.h"
#include "desktop/win32/loop_thread.h"
#include "desktop/win32/page_bridge.h"
#include "desktop/win32/page_scripts.h"
#include "desktop/win32/runtime/environment_loader.h"
#include "desktop/win32/system_services.h"
#include "desktop/win32/wide_text.h"

namespace orvane::desktop::win32 {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// The starter keeps its own copy of the request, so it can outlive `identity`. An empty identifier
// falls back to the product name, which then selects the user data folder.
EnvironmentStarter installed_runtime(const Identity& identity) {
  const std::string application = identity.identifier.empty() ? identity.product_name : identity.identifier;
  EnvironmentRequest request{.program_directory = program_directory(),
                             .user_data_folder = user_data_folder_for(application)};
  return [request](webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return start_environment(request, handler);
  };
}

bridge::Services services_for(const BackendOptions& options) {
  bridge::Services services = system_services();
  if (options.open_url) services.open_url = options.open_url;
  return services;
}

// Dispatches the messages that arrive within `wait`, returning after the first batch.
void pump_messages(milliseconds wait) {
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait.count()), QS_ALLINPUT);
  // The queue is emptied, not read once: the wait wakes for input that is new since the queue was
  // last looked at, so a message left behind would not end the next wait.
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Lets a top-level navigation go on where `rule` allows, and gives `bridge`
// the addresses that the rule opens externally.
WebViewHost::NavigationFilter navigation_filter(const NavigationRule& rule, std::shared_ptr<BridgeWorker> bridge) {
  // An address to open externally is handed to the bridge and still answered with false, so the
  // window stays on its page while the link opens elsewhere.
  return [rule, bridge = std::move(bridge)](const std::wstring& address, NavigationCause cause) {
    const std::string text = to_utf8(address);
    const NavigationOutcome outcome = rule.decide(text, cause);
    if (outcome == NavigationOutcome::open_externally) bridge->open_externally(text);
    return outcome == NavigationOutcome::proceed;
  };
}

// Lets downloads start from the window's own origin only.
WebViewHost::DownloadFilter download_filter(const NavigationRule& rule) {
  return [rule](const std::wstring& address) { return rule.is_own(to_utf8(address)); };
}

// An unset `page` must stay an unset function: the host tests for that to keep the runtime's own
// error text, and a wrapper around nothing would pass the test and throw when called.
std::function<std::wstring()> wide_failure_page(const std::function<std::string()>& page) {
  if (!page) return {};
  return [page] { return to_wide(page()); };
}

Status window_failure(const std::string& label, const Status& cause) {
  return Status::failure("cannot create the window \"" + label + "\": " + cause.error());
}

}  // namespace

// The services are read from the member because the parameter has been moved from by then, which
// requires `options_` to be declared before `bridge_`.
Win32App::Win32App(const AppConfig& config, BackendOptions options)
    : config_(config),
      options_(std::move(options)),
      bridge_(std::make_shared<BridgeWorker>(config, services_for(options_), BridgeObserver{}, in_com_apartment)) {}

Win32App::~Win32App() { tear_down(); }

// Opening the windows before waiting lets their web views start side by side under one deadline.
// Setup receives a shared pointer to this object, so a shared_ptr must already own it.
Status Win32App::start(AppHooks hooks) {
  small_icon_ = icon_from_rgba(config_.window_icon);
  for (const auto& window : config_.windows)
    if (const Status opened = open_window(window, hooks); !opened.ok()) return opened;
  if (const Status shown = wait_for_web_views(); !shown.ok()) return shown;
  if (hooks.setup)
    if (const Status set_up = hooks.setup(shared_from_this()); !set_up.ok()) return set_up;
  return listen_for_end_requests(hooks.on_end_request);
}

// Listened for once setup is done: a request ends a Shell that is complete.
Status Win32App::listen_for_end_requests(const decltype(AppHooks::on_end_request)& on_end_request) {
  if (!on_end_request) return Status::success();
  // Held weakly, as this object owns the listener: a strong pointer would form a cycle and keep
  // both alive.
  auto listener = EndRequestWindow::create([self = weak_from_this(), on_end_request] {
    if (const auto app = self.lock()) on_end_request(app);
  });
  if (!listener) return Status::failure(listener.error());
  end_requests_ = std::move(*listener);
  return Status::success();
}

Status Win32App::open_window(const WindowConfig& config, const AppHooks& hooks) {
  if (const Status free = check_label_free(config.label); !free.ok()) return free;
  auto created = AppWindow::create(config, small_icon_, window_handler(hooks.on_window_event));
  if (!created) return Status::failure(created.error());
  auto opened = std::move(*created);
  // Empty until the host settles, which can happen inside `start` below or later from a dispatched
  // message. It is shared because the callback and the entry in `openings_` both need it.
  auto outcome = std::make_shared<std::optional<Status>>();
  // This backend serves no local content: the window's own origin is all its page has. Links
  // elsewhere open externally only where the application asked for that.
  const NavigationRule rule(config.url, "",
                            hooks.open_links_externally ? config_.grants.url_scope : std::vector<std::string>{});
  auto host = std::make_unique<WebViewHost>(
      WebViewHost::Options{.parent = opened->handle(),
                           .url = to_wide(config.url),
                           .document_script = document_script(hooks.open_links_externally),
                           .on_message = page_message_handler(bridge_, config.label),
                           .allow_navigation = navigation_filter(rule, bridge_),
                           .allow_download = download_filter(rule),
                           .failure_page = wide_failure_page(config.failure_page),
                           .on_settled = [outcome](const Status& settled) { *outcome = settled; }});
  host->start(options_.start_environment ? options_.start_environment : installed_runtime(config_.identity));
  // A runtime that is plainly missing shows no window at all.
  if (*outcome && !(*outcome)->ok()) return window_failure(config.label, **outcome);
  // The pointer is taken before the host moves into the window; the entry borrows it for `give_up`
  // and owns nothing.
  openings_.push_back({config.label, host.get(), outcome});
  opened->hold(std::move(host));
  opened->present();
  put_window(std::move(opened));
  return Status::success();
}

// Giving up settles the hosts still pending and leaves ready ones alone, so past the loop each
// outcome holds a value and can be dereferenced. The first failed window, in opening order, is the
// one reported.
Status Win32App::wait_for_web_views() {
  const auto deadline = steady_clock::now() + options_.runtime_patience;
  const auto settled = [this] {
    for (const auto& opening : openings_)
      if (!*opening.outcome) return false;
    return true;
  };
  while (!settled()) {
    // Measured against a fixed deadline, so unrelated messages cannot prolong the wait: with 10 s
    // of patience and a batch handled at 3 s, the next wait is at most 7 s. Less than a
    // millisecond left truncates to 0 and counts as expired.
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) {
      for (const auto& opening : openings_)
        opening.host->give_up("the runtime did not answer within " +
                              std::to_string(duration_cast<seconds>(options_.runtime_patience).count()) + " s");
      break;
    }
    pump_messages(left);
  }
  for (const auto& opening : openings_)
    if (!(*opening.outcome)->ok()) return window_failure(opening.label, **opening.outcome);
  openings_.clear();
  return Status::success();
}

int Win32App::run_event_loop() {
  MSG message;
  for (;;) {
    // Has three results despite its type: 0 for WM_QUIT, whose wParam is the exit code, -1 for an
    // error, and anything else for a message. Tested as a plain truth value, -1 would dispatch a
    // message that was never fetched.
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return EXIT_FAILURE;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

void Win32App::tear_down() {
  AppCore::tear_down();
  openings_.clear();
  end_requests_.reset();
  // The exchange leaves null behind, so when the destructor runs this again after an earlier call,
  // the icon is not destroyed twice.
  if (small_icon_ != nullptr) ::DestroyIcon(std::exchange(small_icon_, nullptr));
}

Status Win32App::create_tray(TrayConfig config) {
  // The lambda refers to this call's locals, so the call must not return before it has run.
  // Checking the id and storing the icon in one task keeps another task on that thread from taking
  // the id in between.
  return run_on_loop_thread([&] {
    if (tray(config.id)) return Status::failure("a tray icon \"" + config.id + "\" exists already");
    auto icon = NotifyIcon::create(config, {.menu_chosen = menu_handler(config), .pointer = pointer_handler(config)},
                                   options_.tray_shell.notify ? options_.tray_shell : system_tray_shell());
    if (!icon) return Status::failure("cannot create the tray icon: " + icon.error());
    put_tray(config.id, std::make_shared<TrayIconHandle<NotifyIcon>>(std::move(*icon)));
    return Status::success();
  });
}

TrayPresence Win32App::tray_presence() {
  // The notification area answers each add at once: nothing is ever left unknown.
  for (const auto& icon : tray_icons())
    if (icon->shown()) return TrayPresence::shown;
  return TrayPresence::hidden;
}

// PostQuitMessage posts to the calling thread's own queue, hence the hop to the loop thread. With
// `code` 3, GetMessageW there returns 0 with wParam 3, and `run_event_loop` returns 3.
Status Win32App::request_exit(int code) {
  // The loop ends once the posted request is dispatched, after the caller's handler returns.
  if (post_to_loop_thread([code] { ::PostQuitMessage(code); })) return Status::success();
  return Status::failure("the event loop has ended");
}

}  // namespace orvane::desktop::win32
