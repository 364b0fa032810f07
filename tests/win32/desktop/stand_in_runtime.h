// Stand-ins for the WebView2 runtime's objects, built on our own declarations
// (com/webview2.h): they record every call the backend makes and let a test
// play the runtime's part, including its answers and events. Their
// references are counted, never freed: the test owns them and checks that
// whatever the backend took it gave back.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/win32/com/com_ref.h"
#include "desktop/win32/com/webview2.h"
#include "desktop/win32/web_view_host.h"

namespace orvane::test {

namespace webview2 = desktop::win32::webview2;
using desktop::win32::com::ComRef;

// Reference counting for a stand-in; `references` starts with the test's own.
template <class Derived, class Interface>
struct StandIn : Interface {
  ULONG references = 1;

  static Derived& of(Interface* self) { return static_cast<Derived&>(*self); }
  static HRESULT STDMETHODCALLTYPE query(Interface* self, const GUID& iid, void** object) {
    *object = iid == Interface::iid ? self : nullptr;
    if (*object != nullptr) add_ref(self);
    return *object != nullptr ? S_OK : E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE add_ref(Interface* self) { return ++of(self).references; }
  static ULONG STDMETHODCALLTYPE release(Interface* self) { return --of(self).references; }
};

class StandInWebView;

// How a top-level navigation comes about, as the runtime reports it.
struct NavigationStart {
  bool user_initiated = false;
  bool redirected = false;
  bool cancelled_already = false;  // by an earlier handler
};

// The later versions of a stand-in web view, handed out by its QueryInterface
// as objects of their own (COM allows that for any interface but IUnknown).
class StandInSuspendable : public StandIn<StandInSuspendable, webview2::ICoreWebView2_3> {
 public:
  explicit StandInSuspendable(StandInWebView& owner);
  StandInWebView& owner;
};

class StandInMemoryTarget : public StandIn<StandInMemoryTarget, webview2::ICoreWebView2_19> {
 public:
  explicit StandInMemoryTarget(StandInWebView& owner);
  StandInWebView& owner;
};

class StandInDownloads : public StandIn<StandInDownloads, webview2::ICoreWebView2_4> {
 public:
  explicit StandInDownloads(StandInWebView& owner);
  StandInWebView& owner;
};

class StandInContextMenus : public StandIn<StandInContextMenus, webview2::ICoreWebView2_11> {
 public:
  explicit StandInContextMenus(StandInWebView& owner);
  StandInWebView& owner;
};

// What became of a context menu the runtime was about to show.
struct ShownMenu {
  std::vector<std::wstring> entries;  // those left, in order; "-" a separator
  bool handled = false;               // the backend handled it: no menu opens
  bool references_returned = true;    // every menu object the backend took it gave back
};

// What became of a download about to start.
struct StartedDownload {
  bool cancelled = false;           // by the backend; else the runtime's own download UI carries it out
  bool references_returned = true;  // the backend gave back the operation it took
};

class StandInWebView : public StandIn<StandInWebView, webview2::ICoreWebView2> {
 public:
  StandInWebView();

  // Whether QueryInterface gives ICoreWebView2_3 (suspending), ICoreWebView2_4
  // (downloads), ICoreWebView2_19 (memory target) and ICoreWebView2_11 (context menus).
  bool offers_suspend = false;
  bool offers_downloads = false;
  bool offers_memory_target = false;
  bool offers_context_menus = false;
  // As the controller last set it: the runtime refuses to suspend a visible web view.
  bool visible = true;
  // The later versions' calls in order: "suspended", "suspend refused", "resumed", "memory 0|1".
  std::vector<std::string> rest_calls;
  StandInSuspendable suspendable{*this};
  StandInDownloads downloads{*this};
  StandInMemoryTarget memory_target{*this};
  StandInContextMenus context_menus{*this};
  HRESULT add_context_menu_handler_result = S_OK;
  // get_MenuItems fails, as for a menu the runtime will not let the host change.
  bool refuses_menu_items = false;

  std::vector<std::wstring> navigations;
  std::vector<std::wstring> documents;  // given by NavigateToString
  std::vector<std::wstring> scripts_added;
  std::vector<std::wstring> scripts_run;
  std::vector<std::wstring> posted;
  HRESULT add_message_handler_result = S_OK;
  ComRef<webview2::ICoreWebView2WebMessageReceivedEventHandler> message_handler;
  ComRef<webview2::ICoreWebView2NavigationStartingEventHandler> navigation_handler;
  ComRef<webview2::ICoreWebView2NavigationCompletedEventHandler> completion_handler;
  ComRef<webview2::ICoreWebView2NewWindowRequestedEventHandler> new_window_handler;
  ComRef<webview2::ICoreWebView2ContextMenuRequestedEventHandler> context_menu_handler;
  ComRef<webview2::ICoreWebView2DownloadStartingEventHandler> download_handler;
  ComRef<webview2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> script_added_handler;

  // The runtime's answer to the last AddScriptToExecuteOnDocumentCreated.
  void finish_adding_script(HRESULT result);
  // A message from the top-level document at `source`: text, or (nothing) a non-string value.
  void receive_message(const std::wstring& source, const std::optional<std::wstring>& text);
  // A navigation of the top-level document to `uri`; true when the backend cancelled it.
  bool start_navigation(const std::wstring& uri, NavigationStart how = {});
  // The top-level navigation under way ends: shown, or failed with a COREWEBVIEW2_WEB_ERROR_STATUS.
  void complete_navigation(bool success, int web_error_status = 0);
  // A download of `uri` is about to start.
  StartedDownload start_download(const std::wstring& uri);
  // The page asks for a window of its own; true when the backend handled it, so the runtime opens none.
  bool request_new_window();
  // A right click where the runtime offers `entries`, by their names ("-" a
  // separator), in its order.
  ShownMenu request_context_menu(const std::vector<std::wstring>& entries);
};

class StandInController : public StandIn<StandInController, webview2::ICoreWebView2Controller> {
 public:
  explicit StandInController(StandInWebView* web_view);

  StandInWebView* web_view;  // what get_CoreWebView2 gives; null makes it fail
  std::vector<BOOL> visibility;
  std::vector<RECT> bounds;
  int focus_moves = 0;
  int position_notes = 0;
  int closes = 0;
};

class StandInEnvironment : public StandIn<StandInEnvironment, webview2::ICoreWebView2Environment> {
 public:
  StandInEnvironment();

  HRESULT create_controller_result = S_OK;
  std::vector<HWND> controller_parents;
  ComRef<webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> controller_handler;

  // The runtime's answer to the last CreateCoreWebView2Controller.
  void finish_controller(HRESULT result, StandInController* controller);
};

// Plays the runtime as the real one answers a start: each step from the
// message loop, the environment first, then `controller`, then the page
// script on the controller's web view.
desktop::win32::EnvironmentStarter answering_from_loop(StandInEnvironment& environment, StandInController& controller);

}  // namespace orvane::test
