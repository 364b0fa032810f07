#include "desktop/win32/web_view_host.h"

#include <optional>
#include <utility>

#include "desktop/win32/com/callback.h"
#include "desktop/win32/context_menu.h"
#include "desktop/win32/runtime/environment_loader.h"

namespace orvane::desktop::win32 {

using com::ComRef;
using com::make_callback;
using Stage = WebViewHost::Stage;
using webview2::EventRegistrationToken;
using webview2::ICoreWebView2;
using webview2::ICoreWebView2_11;
using webview2::ICoreWebView2_19;
using webview2::ICoreWebView2_3;
using webview2::ICoreWebView2_4;
using webview2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
using webview2::ICoreWebView2ContextMenuRequestedEventArgs;
using webview2::ICoreWebView2ContextMenuRequestedEventHandler;
using webview2::ICoreWebView2Controller;
using webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using webview2::ICoreWebView2DownloadOperation;
using webview2::ICoreWebView2DownloadStartingEventArgs;
using webview2::ICoreWebView2Environment;
using webview2::ICoreWebView2ExecuteScriptCompletedHandler;
using webview2::ICoreWebView2NavigationCompletedEventArgs;
using webview2::ICoreWebView2NavigationCompletedEventHandler;
using webview2::ICoreWebView2NavigationStartingEventArgs;
using webview2::ICoreWebView2NavigationStartingEventHandler;
using webview2::ICoreWebView2NewWindowRequestedEventArgs;
using webview2::ICoreWebView2NewWindowRequestedEventHandler;
using webview2::ICoreWebView2TrySuspendCompletedHandler;
using webview2::ICoreWebView2WebMessageReceivedEventArgs;
using webview2::ICoreWebView2WebMessageReceivedEventHandler;
using webview2::MEMORY_USAGE_TARGET_LOW;
using webview2::MEMORY_USAGE_TARGET_NORMAL;
using webview2::MOVE_FOCUS_PROGRAMMATIC;

struct WebViewHost::Core : std::enable_shared_from_this<Core> {
  explicit Core(Options options) : options(std::move(options)) {}

  void environment_created(HRESULT result, ICoreWebView2Environment* environment);
  void controller_created(HRESULT result, ICoreWebView2Controller* created);
  Status attach_web_view();
  void script_added(HRESULT result, LPCWSTR id);
  void message_received(ICoreWebView2WebMessageReceivedEventArgs* args);
  void navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  void navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  void show_failure_page();
  Status load_failed_address_again();
  void new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args);
  void download_starting(ICoreWebView2DownloadStartingEventArgs* args);
  void context_menu_requested(ICoreWebView2ContextMenuRequestedEventArgs* args);
  void send(const std::wstring& message);
  void rest();
  void wake();
  void fail(const Status& failure);
  void close();

  const Options options;
  Stage stage = Stage::idle;
  std::optional<RECT> area;
  bool visible = true;
  std::wstring last_address;      // of the last top-level navigation let go on
  std::wstring failed_address;    // of the load the failure page stands in for
  bool failure_loading = false;   // the failure page is on its way to the screen
  bool failure_shown = false;     // the document on screen is the failure page
  ComRef<ICoreWebView2Controller> controller;
  ComRef<ICoreWebView2> web_view;
  // Later versions of the web view, when the runtime has them.
  ComRef<ICoreWebView2_3> suspendable;
  ComRef<ICoreWebView2_4> downloads;
  ComRef<ICoreWebView2_11> context_menus;
  ComRef<ICoreWebView2_19> memory_target;
};

namespace {

using Core = WebViewHost::Core;

// Loads that found no server to answer; the Engine not listening is one.
bool found_no_server(int status) {
  switch (status) {
    case webview2::WEB_ERROR_SERVER_UNREACHABLE:
    case webview2::WEB_ERROR_TIMEOUT:
    case webview2::WEB_ERROR_INVALID_SERVER_RESPONSE:
    case webview2::WEB_ERROR_CONNECTION_ABORTED:
    case webview2::WEB_ERROR_CONNECTION_RESET:
    case webview2::WEB_ERROR_DISCONNECTED:
    case webview2::WEB_ERROR_CANNOT_CONNECT:
      return true;
  }
  return false;
}

// A user's click, as the runtime tells it: started by the user (the runtime
// counts its own API's navigations in, which only ever go to the window's own
// addresses) and no redirect since. Whatever the runtime cannot say counts as not.
NavigationCause cause_of(ICoreWebView2NavigationStartingEventArgs* args) {
  BOOL by_user = FALSE;
  BOOL redirected = TRUE;
  if (FAILED(args->vtbl->get_IsUserInitiated(args, &by_user)) ||
      FAILED(args->vtbl->get_IsRedirected(args, &redirected)))
    return NavigationCause::other;
  return by_user && !redirected ? NavigationCause::user_click : NavigationCause::other;
}

// The handlers hold the host weakly: the runtime may call them after it is gone.
template <class Handler, class... Args>
ComRef<Handler> handler_for(const std::shared_ptr<Core>& core, void (Core::*step)(Args...)) {
  return make_callback<Handler>([weak = std::weak_ptr<Core>(core), step](auto... args) {
    if (const auto alive = weak.lock()) ((*alive).*step)(args...);
    return S_OK;
  });
}

Status failed_call(const char* what, HRESULT result) {
  return runtime_failure(std::string(what) + " failed with " + hresult_text(result));
}

template <class Source, class Handler>
using AddHandler = HRESULT(STDMETHODCALLTYPE*)(Source*, Handler*, EventRegistrationToken*);

// Hears one of the web view's events through the `add` slot of `source` (the
// web view or a later version of it); `name` names that slot in a failure.
template <class Source, class Handler, class Args>
Status subscribe(const std::shared_ptr<Core>& core, Source* source, AddHandler<Source, Handler> add,
                 void (Core::*step)(Args*), const char* name) {
  auto handler = make_callback<Handler>([weak = std::weak_ptr<Core>(core), step](ICoreWebView2*, Args* args) {
    if (const auto alive = weak.lock()) ((*alive).*step)(args);
    return S_OK;
  });
  EventRegistrationToken token{};
  const HRESULT added = add(source, handler.get(), &token);
  return SUCCEEDED(added) ? Status::success() : failed_call(name, added);
}

// The web view's `Interface`, or null where the runtime is too old to have it.
template <class Interface>
ComRef<Interface> later_version(ICoreWebView2* web_view) {
  void* found = nullptr;
  if (FAILED(web_view->vtbl->unknown.QueryInterface(web_view, Interface::iid, &found))) found = nullptr;
  return ComRef<Interface>::adopt(static_cast<Interface*>(found));
}

}  // namespace

void Core::environment_created(HRESULT result, ICoreWebView2Environment* environment) {
  if (stage != Stage::creating_environment) return;
  if (FAILED(result) || environment == nullptr)
    return fail(runtime_failure("the runtime made no environment: " + hresult_text(result)));
  stage = Stage::creating_controller;
  auto handler = handler_for<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(shared_from_this(),
                                                                                        &Core::controller_created);
  const HRESULT asked = environment->vtbl->CreateCoreWebView2Controller(environment, options.parent, handler.get());
  if (FAILED(asked)) fail(failed_call("CreateCoreWebView2Controller", asked));
}

void Core::controller_created(HRESULT result, ICoreWebView2Controller* created) {
  if (stage != Stage::creating_controller) return;
  if (FAILED(result) || created == nullptr)
    return fail(runtime_failure("the runtime made no web view: " + hresult_text(result)));
  // An argument of the call: ours to keep only with a reference of our own.
  controller = ComRef<ICoreWebView2Controller>::retain(created);
  if (const Status attached = attach_web_view(); !attached.ok()) return fail(attached);
  if (area) controller->vtbl->put_Bounds(controller.get(), *area);
  controller->vtbl->put_IsVisible(controller.get(), visible ? TRUE : FALSE);
  stage = Stage::adding_script;
  auto handler = handler_for<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(shared_from_this(),
                                                                                               &Core::script_added);
  const HRESULT asked = web_view->vtbl->AddScriptToExecuteOnDocumentCreated(
      web_view.get(), options.document_script.c_str(), handler.get());
  if (FAILED(asked)) fail(failed_call("AddScriptToExecuteOnDocumentCreated", asked));
}

Status Core::attach_web_view() {
  ICoreWebView2* raw = nullptr;
  const HRESULT got = controller->vtbl->get_CoreWebView2(controller.get(), &raw);
  web_view = ComRef<ICoreWebView2>::adopt(raw);
  if (FAILED(got) || !web_view) return failed_call("get_CoreWebView2", FAILED(got) ? got : E_POINTER);
  suspendable = later_version<ICoreWebView2_3>(web_view.get());
  memory_target = later_version<ICoreWebView2_19>(web_view.get());
  context_menus = later_version<ICoreWebView2_11>(web_view.get());
  downloads = later_version<ICoreWebView2_4>(web_view.get());
  const auto self = shared_from_this();
  ICoreWebView2* view = web_view.get();
  Status subscribed =
      subscribe(self, view, view->vtbl->add_WebMessageReceived, &Core::message_received, "add_WebMessageReceived");
  if (subscribed.ok())
    subscribed =
        subscribe(self, view, view->vtbl->add_NavigationStarting, &Core::navigation_starting, "add_NavigationStarting");
  if (subscribed.ok())
    subscribed = subscribe(self, view, view->vtbl->add_NavigationCompleted, &Core::navigation_completed,
                           "add_NavigationCompleted");
  if (subscribed.ok())
    subscribed = subscribe(self, view, view->vtbl->add_NewWindowRequested, &Core::new_window_requested,
                           "add_NewWindowRequested");
  // Without the event, the runtime's own download UI still carries out every download.
  if (subscribed.ok() && downloads)
    subscribed = subscribe(self, downloads.get(), downloads->vtbl->add_DownloadStarting, &Core::download_starting,
                           "add_DownloadStarting");
  // A runtime too old for the event, or refusing it, keeps its own menu: the page works either way.
  if (subscribed.ok() && context_menus)
    (void)subscribe(self, context_menus.get(), context_menus->vtbl->add_ContextMenuRequested,
                    &Core::context_menu_requested, "add_ContextMenuRequested");
  return subscribed;
}

// The first page loads only once the script is in place, so that it runs there too.
void Core::script_added(HRESULT result, LPCWSTR) {
  if (stage != Stage::adding_script) return;
  if (FAILED(result)) return fail(failed_call("AddScriptToExecuteOnDocumentCreated", result));
  if (const HRESULT asked = web_view->vtbl->Navigate(web_view.get(), options.url.c_str()); FAILED(asked))
    return fail(failed_call("Navigate", asked));
  stage = Stage::ready;
  if (options.on_settled) options.on_settled(Status::success());
}

void Core::message_received(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  LPWSTR text = nullptr;
  const bool has_source = SUCCEEDED(args->vtbl->get_Source(args, &source));
  const std::wstring page = com::take_string(source);
  // Fails for anything but a string message, which no relay of ours sends.
  const bool is_text = SUCCEEDED(args->vtbl->TryGetWebMessageAsString(args, &text));
  const std::wstring message = com::take_string(text);
  if (!has_source || !is_text || !options.on_message) return;
  options.on_message(page, message, [weak = weak_from_this()](const std::wstring& reply) {
    if (const auto alive = weak.lock()) alive->send(reply);
  });
}

// The runtime raises this for the top-level document only (frames have an
// event of their own), before each request of it goes out, redirects included.
void Core::navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  BOOL cancelled = FALSE;
  if (SUCCEEDED(args->vtbl->get_Cancel(args, &cancelled)) && cancelled) return;
  // Our own failure page, which has no address of the window's to be held to.
  if (failure_loading) return;
  LPWSTR uri = nullptr;
  const bool known = SUCCEEDED(args->vtbl->get_Uri(args, &uri));
  const std::wstring address = com::take_string(uri);
  const bool goes_on = known && (!options.allow_navigation || options.allow_navigation(address, cause_of(args)));
  if (!goes_on) return (void)args->vtbl->put_Cancel(args, TRUE);
  last_address = address;
}

// What shows after a top-level navigation: the failure page once it is in,
// or in place of a load that found no server. Any other failure (a
// navigation cancelled, a certificate refused) keeps what was on screen.
void Core::navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = FALSE;
  int status = 0;
  if (FAILED(args->vtbl->get_IsSuccess(args, &success))) return;
  if (success) {
    failure_shown = std::exchange(failure_loading, false);
    return;
  }
  if (SUCCEEDED(args->vtbl->get_WebErrorStatus(args, &status)) && found_no_server(status) && !failure_loading)
    show_failure_page();
}

void Core::show_failure_page() {
  if (!options.failure_page || stage != Stage::ready) return;
  failed_address = last_address;
  failure_loading = true;
  if (FAILED(web_view->vtbl->NavigateToString(web_view.get(), options.failure_page().c_str()))) failure_loading = false;
}

Status Core::load_failed_address_again() {
  failure_shown = failure_loading = false;
  const HRESULT asked = web_view->vtbl->Navigate(web_view.get(), failed_address.c_str());
  return SUCCEEDED(asked) ? Status::success() : failed_call("Navigate", asked);
}

// The Shell has one window. Left alone, the runtime would open a browser window
// of its own for window.open, a middle click or a "_blank" link the link rule
// does not take; handled without a new window, the page's request opens nothing.
void Core::new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args) { args->vtbl->put_Handled(args, TRUE); }

// Only refused here: neither Handled nor a result path is set, so the
// runtime's own download UI shows every download it carries out.
void Core::download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  if (!options.allow_download) return;
  ICoreWebView2DownloadOperation* raw = nullptr;
  const bool has_operation = SUCCEEDED(args->vtbl->get_DownloadOperation(args, &raw));
  const auto operation = ComRef<ICoreWebView2DownloadOperation>::adopt(raw);
  LPWSTR uri = nullptr;
  const bool known = has_operation && operation && SUCCEEDED(operation->vtbl->get_Uri(operation.get(), &uri));
  const std::wstring address = com::take_string(uri);
  if (!known || !options.allow_download(address)) args->vtbl->put_Cancel(args, TRUE);
}

void Core::context_menu_requested(ICoreWebView2ContextMenuRequestedEventArgs* args) { trim_context_menu(args); }

void Core::send(const std::wstring& message) {
  if (stage == Stage::ready) web_view->vtbl->PostWebMessageAsString(web_view.get(), message.c_str());
}

// The runtime suspends only an invisible web view; its answer changes nothing
// here, as showing the window resumes the page either way.
void Core::rest() {
  controller->vtbl->put_IsVisible(controller.get(), FALSE);
  if (memory_target) memory_target->vtbl->put_MemoryUsageTargetLevel(memory_target.get(), MEMORY_USAGE_TARGET_LOW);
  if (!suspendable) return;
  auto ignore = make_callback<ICoreWebView2TrySuspendCompletedHandler>([](HRESULT, BOOL) { return S_OK; });
  suspendable->vtbl->TrySuspend(suspendable.get(), ignore.get());
}

void Core::wake() {
  if (suspendable) suspendable->vtbl->Resume(suspendable.get());
  if (memory_target) memory_target->vtbl->put_MemoryUsageTargetLevel(memory_target.get(), MEMORY_USAGE_TARGET_NORMAL);
  controller->vtbl->put_IsVisible(controller.get(), TRUE);
}

void Core::fail(const Status& failure) {
  if (stage == Stage::ready || stage == Stage::failed) return;
  stage = Stage::failed;
  close();
  if (options.on_settled) options.on_settled(failure);
}

void Core::close() {
  suspendable.reset();
  downloads.reset();
  memory_target.reset();
  context_menus.reset();
  web_view.reset();
  if (controller) controller->vtbl->Close(controller.get());
  controller.reset();
}

WebViewHost::WebViewHost(Options options) : core_(std::make_shared<Core>(std::move(options))) {}

WebViewHost::~WebViewHost() { core_->close(); }

void WebViewHost::start(const EnvironmentStarter& start) {
  if (core_->stage != Stage::idle) return;
  core_->stage = Stage::creating_environment;
  auto handler =
      handler_for<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(core_, &Core::environment_created);
  if (const Status started = start(handler.get()); !started.ok()) core_->fail(started);
}

void WebViewHost::give_up(const std::string& reason) { core_->fail(runtime_failure(reason)); }

Stage WebViewHost::stage() const { return core_->stage; }

void WebViewHost::fit(const RECT& area) {
  core_->area = area;
  if (core_->controller) core_->controller->vtbl->put_Bounds(core_->controller.get(), area);
}

void WebViewHost::window_moved() {
  if (core_->controller) core_->controller->vtbl->NotifyParentWindowPositionChanged(core_->controller.get());
}

void WebViewHost::take_focus() {
  if (core_->stage == Stage::ready)
    core_->controller->vtbl->MoveFocus(core_->controller.get(), MOVE_FOCUS_PROGRAMMATIC);
}

void WebViewHost::set_visible(bool visible) {
  if (visible == core_->visible) return;
  core_->visible = visible;
  // Before the controller exists, it is made with the visibility recorded here.
  if (!core_->controller) return;
  if (visible)
    core_->wake();
  else
    core_->rest();
}

Status WebViewHost::retry_failed_load() {
  if (core_->stage != Stage::ready || !(core_->failure_shown || core_->failure_loading)) return Status::success();
  return core_->load_failed_address_again();
}

Status WebViewHost::show_failure_page() {
  if (core_->stage == Stage::ready) core_->show_failure_page();
  return Status::success();
}

Status WebViewHost::run_script(const std::wstring& script) {
  if (core_->stage != Stage::ready) return Status::failure("the web view is not ready");
  if (core_->failure_shown) return core_->load_failed_address_again();
  // The result is not wanted, but a handler is always given: the runtime's documentation does not promise to take none.
  auto ignore = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) { return S_OK; });
  const HRESULT asked = core_->web_view->vtbl->ExecuteScript(core_->web_view.get(), script.c_str(), ignore.get());
  return SUCCEEDED(asked) ? Status::success() : Status::failure("ExecuteScript failed with " + hresult_text(asked));
}

}  // namespace orvane::desktop::win32
