/*
 * Plays the WebView2 runtime for the tests by filling its COM function tables by hand with
 * functions that record calls and keep the handlers they are given. The backend registers its
 * handlers through those slots; a test then fires them through methods such as start_navigation,
 * which build the event's arguments on the stack, call the handler at once and read back what it
 * wrote. The extra interfaces are separate objects that write into the web view owning them, so a
 * test finds their traces in one place. An event without a registered handler does nothing, so
 * environment, controller and script must be completed in that order. Reference counts back at 1
 * show that the backend released what it was handed.
 */
#include "win32/desktop/stand_in_runtime.h"

#include <objbase.h>

#include <cstring>
#include <memory>
#include <string>

#include "desktop/loop_thread.h"

namespace orvane::test {
namespace {

using namespace webview2;

// A copy the backend frees with CoTaskMemFree, as it must free the runtime's strings.
LPWSTR runtime_string(const std::wstring& text) {
  // Counted in bytes with room for the terminator, which c_str supplies to the copy: with two-byte
  // characters, "ab" takes 6 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
  std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

// Arguments of one page message. The source is kept apart from the text, so a test can pair any
// address with any content.
class StandInMessageArgs : public StandIn<StandInMessageArgs, ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  StandInMessageArgs(std::wstring source, std::optional<std::wstring> text)
      : source_(std::move(source)), text_(std::move(text)) {
    vtbl = &table;
  }

 private:
  static HRESULT STDMETHODCALLTYPE get_source(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* source) {
    *source = runtime_string(of(self).source_);
    return S_OK;
  }
  // A message without text answers as the runtime does for one that is not a string: a failure
  // code, with the output set to null.
  static HRESULT STDMETHODCALLTYPE as_string(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* text) {
    *text = of(self).text_ ? runtime_string(*of(self).text_) : nullptr;
    return of(self).text_ ? S_OK : E_INVALIDARG;
  }
  // Built at run time: only the slots the backend calls are filled, the others stay null.
  static ICoreWebView2WebMessageReceivedEventArgsVtbl make_table() {
    // The empty braces null every slot, so a backend that starts using a further method crashes
    // here instead of getting an invented answer. Such a method needs its slot filled below.
    ICoreWebView2WebMessageReceivedEventArgsVtbl table{};
    table.unknown = {&query, &add_ref, &release};
    table.get_Source = &get_source;
    table.TryGetWebMessageAsString = &as_string;
    return table;
  }
  // One table serves all objects of the type. It is filled during static initialisation, and the
  // constructors take only its address.
  static inline const ICoreWebView2WebMessageReceivedEventArgsVtbl table = make_table();

  std::wstring source_;
  std::optional<std::wstring> text_;
};

// Arguments of one navigation, carrying the backend's verdict back: put_cancel writes the flag
// that start_navigation reads once the handler has returned.
class StandInNavigationArgs : public StandIn<StandInNavigationArgs, ICoreWebView2NavigationStartingEventArgs> {
 public:
  StandInNavigationArgs(std::wstring uri, NavigationStart how)
      : cancel(how.cancelled_already), how_(how), uri_(std::move(uri)) {
    vtbl = &table;
  }
  // Starts as cancelled_already, which the backend can read through get_cancel. A handler that
  // leaves it alone therefore keeps an earlier cancellation, and start_navigation still returns
  // true.
  BOOL cancel;

 private:
  static HRESULT STDMETHODCALLTYPE get_uri(ICoreWebView2NavigationStartingEventArgs* self, LPWSTR* uri) {
    *uri = runtime_string(of(self).uri_);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE by_user(ICoreWebView2NavigationStartingEventArgs* self, BOOL* by_user) {
    *by_user = of(self).how_.user_initiated;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE redirected(ICoreWebView2NavigationStartingEventArgs* self, BOOL* redirected) {
    *redirected = of(self).how_.redirected;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE get_cancel(ICoreWebView2NavigationStartingEventArgs* self, BOOL* cancel) {
    *cancel = of(self).cancel;
    return S_OK;
  }
  // The last write wins, so a handler can also lift a cancellation that was there before it ran.
  static HRESULT STDMETHODCALLTYPE put_cancel(ICoreWebView2NavigationStartingEventArgs* self, BOOL cancel) {
    of(self).cancel = cancel;
    return S_OK;
  }
  static ICoreWebView2NavigationStartingEventArgsVtbl make_table() {
    ICoreWebView2NavigationStartingEventArgsVtbl table{};
    table.unknown = {&query, &add_ref, &release};
    table.get_Uri = &get_uri;
    table.get_IsUserInitiated = &by_user;
    table.get_IsRedirected = &redirected;
    table.get_Cancel = &get_cancel;
    table.put_Cancel = &put_cancel;
    return table;
  }
  static inline const ICoreWebView2NavigationStartingEventArgsVtbl table = make_table();

  NavigationStart how_;
  std::wstring uri_;
};

// Success and status are stored as given and not checked against each other; a test has to pass a
// pair that makes sense.
class StandInCompletionArgs : public StandIn<StandInCompletionArgs, ICoreWebView2NavigationCompletedEventArgs> {
 public:
  StandInCompletionArgs(bool success, int status) : success_(success), status_(status) { vtbl = &table; }

 private:
  static HRESULT STDMETHODCALLTYPE is_success(ICoreWebView2NavigationCompletedEventArgs* self, BOOL* success) {
    *success = of(self).success_ ? TRUE : FALSE;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE error_status(ICoreWebView2NavigationCompletedEventArgs* self, int* status) {
    *status = of(self).status_;
    return S_OK;
  }
  static ICoreWebView2NavigationCompletedEventArgsVtbl make_table() {
    ICoreWebView2NavigationCompletedEventArgsVtbl table{};
    table.unknown = {&query, &add_ref, &release};
    table.get_IsSuccess = &is_success;
    table.get_WebErrorStatus = &error_status;
    return table;
  }
  static inline const ICoreWebView2NavigationCompletedEventArgsVtbl table = make_table();

  bool success_;
  int status_;
};

// Only the handled flag can be set. The slots for the address or for a replacement window are
// null, so the backend can claim the request but not serve it from these arguments.
class StandInNewWindowArgs : public StandIn<StandInNewWindowArgs, ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  StandInNewWindowArgs() { vtbl = &table; }
  BOOL handled = FALSE;

 private:
  static HRESULT STDMETHODCALLTYPE put_handled(ICoreWebView2NewWindowRequestedEventArgs* self, BOOL handled) {
    of(self).handled = handled;
    return S_OK;
  }
  static ICoreWebView2NewWindowRequestedEventArgsVtbl make_table() {
    ICoreWebView2NewWindowRequestedEventArgsVtbl table{};
    table.unknown = {&query, &add_ref, &release};
    table.put_Handled = &put_handled;
    return table;
  }
  static inline const ICoreWebView2NewWindowRequestedEventArgsVtbl table = make_table();
};

// One menu entry. Name and separator flag are public because request_context_menu reads them
// directly when it lists what is left of the menu.
class StandInMenuItem : public StandIn<StandInMenuItem, ICoreWebView2ContextMenuItem> {
 public:
  // "-" makes a separator, which the runtime gives a name of no meaning to us.
  explicit StandInMenuItem(const std::wstring& entry)
      : name(entry == L"-" ? L"other" : entry), separator(entry == L"-") {
    vtbl = &table;
  }
  const std::wstring name;
  const bool separator;

 private:
  static HRESULT STDMETHODCALLTYPE get_name(ICoreWebView2ContextMenuItem* self, LPWSTR* name) {
    *name = runtime_string(of(self).name);
    return S_OK;
  }
  // Tells separators from everything else; commands, check boxes and submenus would all report 0.
  static HRESULT STDMETHODCALLTYPE get_kind(ICoreWebView2ContextMenuItem* self, int* kind) {
    *kind = of(self).separator ? CONTEXT_MENU_ITEM_SEPARATOR : 0;
    return S_OK;
  }
  static ICoreWebView2ContextMenuItemVtbl make_table() {
    ICoreWebView2ContextMenuItemVtbl table{};
    table.unknown = {&query, &add_ref, &release};
    table.get_Name = &get_name;
    table.get_Kind = &get_kind;
    return table;
  }
  static inline const ICoreWebView2ContextMenuItemVtbl table = make_table();
};

// The menu's entries; removed ones stay alive, for their references to be counted.
class StandInMenuItems : public StandIn<StandInMenuItems, ICoreWebView2ContextMenuItemCollection> {
 public:
  // `made` owns the items and `shown` borrows them in menu order. With "copy", "-" and "print",
  // removing index 1 leaves two items shown and three made.
  explicit StandInMenuItems(const std::vector<std::wstring>& entries) {
    vtbl = &table;
    for (const auto& entry : entries) made.push_back(std::make_unique<StandInMenuItem>(entry));
    for (const auto& item : made) shown.push_back(item.get());
  }
  std::vector<std::unique_ptr<StandInMenuItem>> made;
  std::vector<StandInMenuItem*> shown;

 private:
  static HRESULT STDMETHODCALLTYPE count(ICoreWebView2ContextMenuItemCollection* self, UINT32* count) {
    *count = static_cast<UINT32>(of(self).shown.size());
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE at(ICoreWebView2ContextMenuItemCollection* self, UINT32 index,
                                      ICoreWebView2ContextMenuItem** item) {
    // Checked against the entries still shown, so an index that was valid before a removal may be
    // refused after it.
    if (index >= of(self).shown.size()) return E_INVALIDARG;
    *item = of(self).shown[index];
    // The caller gets a reference of its own and must release it, or request_context_menu finds
    // the item's count above 1.
    StandInMenuItem::add_ref(*item);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE remove(ICoreWebView2ContextMenuItemCollection* self, UINT32 index) {
    auto& shown = of(self).shown;
    if (index >= shown.size()) return E_INVALIDARG;
    // Later entries move down by one: after index 0 is removed, the former entry 1 is the new 0. A
    // caller that removes while walking upwards would skip entries. The item's count is untouched,
    // as the menu's own hold on it lies in `made`.
    shown.erase(shown.begin() + index);
    return S_OK;
  }
  static ICoreWebView2ContextMenuItemCollectionVtbl make_table() {
    ICoreWebView2ContextMenuItemCollectionVtbl table{};
    table.unknown = {&query, &add_ref, &release};
    table.get_Count = &count;
    table.GetValueAtIndex = &at;
    table.RemoveValueAtIndex = &remove;
    return table;
  }
  static inline const ICoreWebView2ContextMenuItemCollectionVtbl table = make_table();
};

// Arguments of one context menu request. The items are borrowed and must outlive this object.
class StandInContextMenuArgs : public StandIn<StandInContextMenuArgs, ICoreWebView2ContextMenuRequestedEventArgs> {
 public:
  StandInContextMenuArgs(StandInMenuItems& items, bool refused) : items(items), refused(refused) { vtbl = &table; }
  StandInMenuItems& items;
  // Makes get_MenuItems fail, for testing a backend that cannot reach the entries.
  const bool refused;
  BOOL handled = FALSE;

 private:
  static HRESULT STDMETHODCALLTYPE menu_items(ICoreWebView2ContextMenuRequestedEventArgs* self,
                                              ICoreWebView2ContextMenuItemCollection** items) {
    *items = of(self).refused ? nullptr : &of(self).items;
    // On refusal the output is already null and no reference is taken, so the caller has nothing
    // to release.
    if (*items == nullptr) return E_NOTIMPL;
    StandInMenuItems::add_ref(*items);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE put_handled(ICoreWebView2ContextMenuRequestedEventArgs* self, BOOL handled) {
    of(self).handled = handled;
    return S_OK;
  }
  static ICoreWebView2ContextMenuRequestedEventArgsVtbl make_table() {
    ICoreWebView2ContextMenuRequestedEventArgsVtbl table{};
    table.unknown = {&query, &add_ref, &release};
    table.get_MenuItems = &menu_items;
    table.put_Handled = &put_handled;
    return table;
  }
  static inline const ICoreWebView2ContextMenuRequestedEventArgsVtbl table = make_table();
};

// The download behind the starting event. It is an object with its own count, so a reference the
// backend forgets on it shows up separately from one on the arguments.
class StandInDownloadOperation : public StandIn<StandInDownloadOperation, ICoreWebView2DownloadOperation> {
 public:
  explicit StandInDownloadOperation(std::wstring uri) : uri_(std::move(uri)) { vtbl = &table; }

 private:
  static HRESULT STDMETHODCALLTYPE get_uri(ICoreWebView2DownloadOperation* self, LPWSTR* uri) {
    *uri = runtime_string(of(self).uri_);
    return S_OK;
  }
  static ICoreWebView2DownloadOperationVtbl make_table() {
    ICoreWebView2DownloadOperationVtbl table{};
    table.unknown = {&query, &add_ref, &release};
    table.get_Uri = &get_uri;
    return table;
  }
  static inline const ICoreWebView2DownloadOperationVtbl table = make_table();

  std::wstring uri_;
};

// The slots the backend has no declaration for (the result path, Handled,
// the deferral) stay empty: it cannot take a download over from the runtime.
class StandInDownloadArgs : public StandIn<StandInDownloadArgs, ICoreWebView2DownloadStartingEventArgs> {
 public:
  explicit StandInDownloadArgs(StandInDownloadOperation& operation) : operation_(operation) { vtbl = &table; }
  // Stays FALSE unless the handler writes it, so a download the backend ignores counts as going
  // ahead.
  BOOL cancel = FALSE;

 private:
  static HRESULT STDMETHODCALLTYPE get_operation(ICoreWebView2DownloadStartingEventArgs* self,
                                                 ICoreWebView2DownloadOperation** operation) {
    // Taken on the caller's behalf: the count goes from 1 to 2 and has to be back at 1 when
    // start_download looks.
    StandInDownloadOperation::add_ref(&of(self).operation_);
    *operation = &of(self).operation_;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE put_cancel(ICoreWebView2DownloadStartingEventArgs* self, BOOL cancel) {
    of(self).cancel = cancel;
    return S_OK;
  }
  static ICoreWebView2DownloadStartingEventArgsVtbl make_table() {
    ICoreWebView2DownloadStartingEventArgsVtbl table{};
    table.unknown = {&query, &add_ref, &release};
    table.get_DownloadOperation = &get_operation;
    table.put_Cancel = &put_cancel;
    return table;
  }
  static inline const ICoreWebView2DownloadStartingEventArgsVtbl table = make_table();

  StandInDownloadOperation& operation_;
};

// The web view's slots, as static functions the vtable can point to.
struct WebViewSlots {
  using Self = ICoreWebView2;
  static StandInWebView& of(Self* self) { return StandInWebView::of(self); }

  // Hands out the newer interfaces. Each has a table of its own and so lives in a side object, not
  // in the web view itself. Turning off an offers_ flag lets a test play a runtime that lacks that
  // interface.
  static HRESULT STDMETHODCALLTYPE query(Self* self, const GUID& iid, void** object) {
    auto& web_view = of(self);
    if (iid == ICoreWebView2_3::iid && web_view.offers_suspend) {
      // The reference is counted on the side object, not on the web view, and the caller releases
      // it there.
      StandInSuspendable::add_ref(&web_view.suspendable);
      *object = static_cast<ICoreWebView2_3*>(&web_view.suspendable);
      return S_OK;
    }
    if (iid == ICoreWebView2_4::iid && web_view.offers_downloads) {
      StandInDownloads::add_ref(&web_view.downloads);
      *object = static_cast<ICoreWebView2_4*>(&web_view.downloads);
      return S_OK;
    }
    if (iid == ICoreWebView2_11::iid && web_view.offers_context_menus) {
      StandInContextMenus::add_ref(&web_view.context_menus);
      *object = static_cast<ICoreWebView2_11*>(&web_view.context_menus);
      return S_OK;
    }
    if (iid == ICoreWebView2_19::iid && web_view.offers_memory_target) {
      StandInMemoryTarget::add_ref(&web_view.memory_target);
      *object = static_cast<ICoreWebView2_19*>(&web_view.memory_target);
      return S_OK;
    }
    // Everything not matched above goes to the inherited query, including a newer interface whose
    // flag is off.
    return StandInWebView::query(self, iid, object);
  }

  // Only records the address. No navigation event follows by itself; the test fires
  // start_navigation and complete_navigation when it wants them.
  static HRESULT STDMETHODCALLTYPE navigate(Self* self, LPCWSTR uri) {
    of(self).navigations.emplace_back(uri);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE navigate_to_string(Self* self, LPCWSTR html) {
    of(self).documents.emplace_back(html);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE add_navigation_completed(Self* self,
                                                            ICoreWebView2NavigationCompletedEventHandler* handler,
                                                            EventRegistrationToken* token) {
    // Keeps a reference, so the handler survives the backend releasing its own. There is one place
    // per event: a second registration replaces the first.
    of(self).completion_handler = ComRef<ICoreWebView2NavigationCompletedEventHandler>::retain(handler);
    // A fixed number is enough here, because no slot that would take the token back is filled.
    token->value = 10;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE add_navigation_starting(Self* self,
                                                           ICoreWebView2NavigationStartingEventHandler* handler,
                                                           EventRegistrationToken* token) {
    of(self).navigation_handler = ComRef<ICoreWebView2NavigationStartingEventHandler>::retain(handler);
    token->value = 7;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE add_new_window_requested(Self* self,
                                                            ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                            EventRegistrationToken* token) {
    of(self).new_window_handler = ComRef<ICoreWebView2NewWindowRequestedEventHandler>::retain(handler);
    token->value = 9;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE
  add_script(Self* self, LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    // Completion is held back until finish_adding_script, so a test can look at the backend while
    // the script is still pending.
    of(self).scripts_added.emplace_back(script);
    of(self).script_added_handler =
        ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE execute_script(Self* self, LPCWSTR script,
                                                  ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    // Recorded before the handler runs. Here the handler is called inside this very call, so the
    // caller must be ready for the answer before ExecuteScript returns.
    of(self).scripts_run.emplace_back(script);
    // The runtime answers later, from the message loop; the answer carries no result here.
    if (handler != nullptr) handler->vtbl->Invoke(handler, S_OK, L"null");
    return S_OK;
  }
  // Keeps each message in order; a test learns of a reply by watching this list grow.
  static HRESULT STDMETHODCALLTYPE post_string(Self* self, LPCWSTR message) {
    of(self).posted.emplace_back(message);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE add_message_received(Self* self,
                                                        ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                        EventRegistrationToken* token) {
    // A failure set by the test is returned before anything is stored, so messages received later
    // reach no handler.
    if (FAILED(of(self).add_message_handler_result)) return of(self).add_message_handler_result;
    of(self).message_handler = ComRef<ICoreWebView2WebMessageReceivedEventHandler>::retain(handler);
    token->value = 8;
    return S_OK;
  }
  static ICoreWebView2Vtbl make_table() {
    ICoreWebView2Vtbl table{};
    // Uses the query above, which knows the newer interfaces, while counting stays with the
    // inherited functions.
    table.unknown = {&query, &StandInWebView::add_ref, &StandInWebView::release};
    table.Navigate = &navigate;
    table.NavigateToString = &navigate_to_string;
    table.add_NavigationStarting = &add_navigation_starting;
    table.add_NavigationCompleted = &add_navigation_completed;
    table.AddScriptToExecuteOnDocumentCreated = &add_script;
    table.ExecuteScript = &execute_script;
    table.PostWebMessageAsString = &post_string;
    table.add_WebMessageReceived = &add_message_received;
    table.add_NewWindowRequested = &add_new_window_requested;
    return table;
  }
  static inline const ICoreWebView2Vtbl table = make_table();
};

// Suspend and resume, logged in the owning web view's rest_calls. The memory target writes to the
// same list, so a test can check the order across both interfaces.
struct SuspendableSlots {
  using Self = ICoreWebView2_3;
  static StandInWebView& owner(Self* self) { return StandInSuspendable::of(self).owner; }

  static HRESULT STDMETHODCALLTYPE try_suspend(Self* self, ICoreWebView2TrySuspendCompletedHandler* handler) {
    auto& web_view = owner(self);
    // As in the runtime, a visible web view cannot be suspended: the backend has to hide the
    // controller first, which clears this flag through put_visible. A refusal is logged and
    // returned, and the handler is not called.
    if (web_view.visible) {
      web_view.rest_calls.emplace_back("suspend refused");
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    web_view.rest_calls.emplace_back("suspended");
    // Called before TrySuspend returns, with the success already logged.
    if (handler != nullptr) handler->vtbl->Invoke(handler, S_OK, TRUE);
    return S_OK;
  }
  // Logged whether or not the web view was suspended, so a needless resume shows up too.
  static HRESULT STDMETHODCALLTYPE resume(Self* self) {
    owner(self).rest_calls.emplace_back("resumed");
    return S_OK;
  }
  static ICoreWebView2_3Vtbl make_table() {
    ICoreWebView2_3Vtbl table{};
    table.unknown = {&StandInSuspendable::query, &StandInSuspendable::add_ref, &StandInSuspendable::release};
    table.TrySuspend = &try_suspend;
    table.Resume = &resume;
    return table;
  }
  static inline const ICoreWebView2_3Vtbl table = make_table();
};

struct MemoryTargetSlots {
  using Self = ICoreWebView2_19;
  static HRESULT STDMETHODCALLTYPE put_level(Self* self, int level) {
    // The level becomes part of the text: level 1 is logged as "memory 1".
    StandInMemoryTarget::of(self).owner.rest_calls.push_back("memory " + std::to_string(level));
    return S_OK;
  }
  static ICoreWebView2_19Vtbl make_table() {
    ICoreWebView2_19Vtbl table{};
    table.unknown = {&StandInMemoryTarget::query, &StandInMemoryTarget::add_ref, &StandInMemoryTarget::release};
    table.put_MemoryUsageTargetLevel = &put_level;
    return table;
  }
  static inline const ICoreWebView2_19Vtbl table = make_table();
};

struct DownloadsSlots {
  using Self = ICoreWebView2_4;
  static HRESULT STDMETHODCALLTYPE add_starting(Self* self, ICoreWebView2DownloadStartingEventHandler* handler,
                                                EventRegistrationToken* token) {
    // Stored in the owning web view, where start_download looks for it.
    StandInDownloads::of(self).owner.download_handler =
        ComRef<ICoreWebView2DownloadStartingEventHandler>::retain(handler);
    token->value = 4;
    return S_OK;
  }
  static ICoreWebView2_4Vtbl make_table() {
    ICoreWebView2_4Vtbl table{};
    // The side object answers with its own query and counts, so the web view's newer interfaces
    // are not looked up from here.
    table.unknown = {&StandInDownloads::query, &StandInDownloads::add_ref, &StandInDownloads::release};
    table.add_DownloadStarting = &add_starting;
    return table;
  }
  static inline const ICoreWebView2_4Vtbl table = make_table();
};

struct ContextMenusSlots {
  using Self = ICoreWebView2_11;
  static HRESULT STDMETHODCALLTYPE add_requested(Self* self, ICoreWebView2ContextMenuRequestedEventHandler* handler,
                                                 EventRegistrationToken* token) {
    auto& web_view = StandInContextMenus::of(self).owner;
    // As with page messages, a failure set by the test leaves no handler behind, and
    // request_context_menu then returns the menu unchanged.
    if (FAILED(web_view.add_context_menu_handler_result)) return web_view.add_context_menu_handler_result;
    web_view.context_menu_handler = ComRef<ICoreWebView2ContextMenuRequestedEventHandler>::retain(handler);
    token->value = 11;
    return S_OK;
  }
  static ICoreWebView2_11Vtbl make_table() {
    ICoreWebView2_11Vtbl table{};
    table.unknown = {&StandInContextMenus::query, &StandInContextMenus::add_ref, &StandInContextMenus::release};
    table.add_ContextMenuRequested = &add_requested;
    return table;
  }
  static inline const ICoreWebView2_11Vtbl table = make_table();
};

// The controller's slots mostly keep lists or counters, so a test can see how often and in which
// order the backend called them.
struct ControllerSlots {
  using Self = ICoreWebView2Controller;
  static StandInController& of(Self* self) { return StandInController::of(self); }

  static HRESULT STDMETHODCALLTYPE put_visible(Self* self, BOOL visible) {
    of(self).visibility.push_back(visible);
    // Passed on because try_suspend judges by the web view's flag. A controller may have been
    // built without a web view, hence the check.
    if (of(self).web_view != nullptr) of(self).web_view->visible = visible != FALSE;
    return S_OK;
  }
  // Keeps every rectangle and not just the last, so repeated or needless resizing can be seen.
  static HRESULT STDMETHODCALLTYPE put_bounds(Self* self, RECT bounds) {
    of(self).bounds.push_back(bounds);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE move_focus(Self* self, int) {
    ++of(self).focus_moves;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE note_position(Self* self) {
    ++of(self).position_notes;
    return S_OK;
  }
  // Only counts: nothing is torn down, and a second close shows as 2.
  static HRESULT STDMETHODCALLTYPE close(Self* self) {
    ++of(self).closes;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE get_web_view(Self* self, ICoreWebView2** web_view) {
    *web_view = of(self).web_view;
    // A controller without a web view reports failure with a null output. Otherwise the caller
    // receives a reference that it must release.
    if (*web_view == nullptr) return E_NOINTERFACE;
    StandInWebView::add_ref(*web_view);
    return S_OK;
  }
  static ICoreWebView2ControllerVtbl make_table() {
    ICoreWebView2ControllerVtbl table{};
    table.unknown = {&StandInController::query, &StandInController::add_ref, &StandInController::release};
    table.put_IsVisible = &put_visible;
    table.put_Bounds = &put_bounds;
    table.MoveFocus = &move_focus;
    table.NotifyParentWindowPositionChanged = &note_position;
    table.Close = &close;
    table.get_CoreWebView2 = &get_web_view;
    return table;
  }
  static inline const ICoreWebView2ControllerVtbl table = make_table();
};

// Creating a controller takes two steps: the slot keeps the handler, and finish_controller calls
// it later with the result.
struct EnvironmentSlots {
  using Self = ICoreWebView2Environment;
  static HRESULT STDMETHODCALLTYPE
  create_controller(Self* self, HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    auto& environment = StandInEnvironment::of(self);
    // Noted before the failure check, so a test sees the parent window even of an attempt that is
    // refused.
    environment.controller_parents.push_back(parent);
    // The handler is not kept on failure, so the backend hears of it from this return value alone,
    // and a later finish_controller does nothing.
    if (FAILED(environment.create_controller_result)) return environment.create_controller_result;
    environment.controller_handler = ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(handler);
    return S_OK;
  }
  static ICoreWebView2EnvironmentVtbl make_table() {
    ICoreWebView2EnvironmentVtbl table{};
    table.unknown = {&StandInEnvironment::query, &StandInEnvironment::add_ref, &StandInEnvironment::release};
    table.CreateCoreWebView2Controller = &create_controller;
    return table;
  }
  static inline const ICoreWebView2EnvironmentVtbl table = make_table();
};

}  // namespace

// Sets the table here because the slots are visible only in this source. The owner is still being
// built when its side objects are, so the constructor just binds the reference and must not use
// it.
StandInSuspendable::StandInSuspendable(StandInWebView& owner) : owner(owner) { vtbl = &SuspendableSlots::table; }

StandInMemoryTarget::StandInMemoryTarget(StandInWebView& owner) : owner(owner) { vtbl = &MemoryTargetSlots::table; }

StandInContextMenus::StandInContextMenus(StandInWebView& owner) : owner(owner) { vtbl = &ContextMenusSlots::table; }

StandInDownloads::StandInDownloads(StandInWebView& owner) : owner(owner) { vtbl = &DownloadsSlots::table; }

StandInWebView::StandInWebView() { vtbl = &WebViewSlots::table; }

// Completes the script that add_script left pending; without one it does nothing.
void StandInWebView::finish_adding_script(HRESULT result) {
  // Taken out of the member first, so one registration is completed once, and a script the handler
  // adds during the call is not overwritten. The local reference keeps the handler alive until the
  // call returns.
  const auto handler = std::move(script_added_handler);
  if (handler) handler->vtbl->Invoke(handler.get(), result, L"script-1");
}

// Delivers a message as if the runtime reported `source`, whatever the text claims. A missing text
// stands for a message that is not a string.
void StandInWebView::receive_message(const std::wstring& source, const std::optional<std::wstring>& text) {
  // Lives on the stack, so the handler has to copy what it needs before it returns.
  StandInMessageArgs args(source, text);
  if (message_handler) message_handler->vtbl->Invoke(message_handler.get(), this, &args);
}

// Returns whether the navigation ends up cancelled. Without a handler that is simply the state it
// started with.
bool StandInWebView::start_navigation(const std::wstring& uri, NavigationStart how) {
  StandInNavigationArgs args(uri, how);
  if (navigation_handler) navigation_handler->vtbl->Invoke(navigation_handler.get(), this, &args);
  return args.cancel != FALSE;
}

// Can be fired without an earlier start_navigation; nothing here links the two.
void StandInWebView::complete_navigation(bool success, int web_error_status) {
  StandInCompletionArgs args(success, web_error_status);
  if (completion_handler) completion_handler->vtbl->Invoke(completion_handler.get(), this, &args);
}

// Runs one download past the backend and reports both its decision and whether it gave back its
// references.
StartedDownload StandInWebView::start_download(const std::wstring& uri) {
  // Declared before the arguments that refer to it, so it is destroyed after them.
  StandInDownloadOperation operation(uri);
  StandInDownloadArgs args(operation);
  if (download_handler) download_handler->vtbl->Invoke(download_handler.get(), this, &args);
  // Both counts rest at 1, the object's own. A handler that fetches the operation and does not
  // release it leaves 2, and references_returned is false.
  return {.cancelled = args.cancel != FALSE, .references_returned = operation.references == 1 && args.references == 1};
}

// Returns whether the backend claimed the request; false also when no handler is registered.
bool StandInWebView::request_new_window() {
  StandInNewWindowArgs args;
  if (new_window_handler) new_window_handler->vtbl->Invoke(new_window_handler.get(), this, &args);
  return args.handled != FALSE;
}

// Shows a menu with these entries to the backend and returns what the user would see after its
// changes. "-" stands for a separator, both going in and coming out.
ShownMenu StandInWebView::request_context_menu(const std::vector<std::wstring>& entries) {
  StandInMenuItems items(entries);
  StandInContextMenuArgs args(items, refuses_menu_items);
  if (context_menu_handler) context_menu_handler->vtbl->Invoke(context_menu_handler.get(), this, &args);
  ShownMenu shown;
  // Reads the entries still shown and turns separators back into "-", so a menu the backend leaves
  // alone comes back equal to `entries`.
  for (const StandInMenuItem* item : items.shown) shown.entries.push_back(item->separator ? L"-" : item->name);
  shown.handled = args.handled != FALSE;
  shown.references_returned = items.references == 1 && args.references == 1;
  // Goes through `made` and not `shown`, so a reference kept on an entry that was removed is found
  // as well.
  for (const auto& item : items.made) shown.references_returned = shown.references_returned && item->references == 1;
  return shown;
}

// Borrows the web view, which may be null, to play a controller that cannot deliver one.
StandInController::StandInController(StandInWebView* web_view) : web_view(web_view) { vtbl = &ControllerSlots::table; }

StandInEnvironment::StandInEnvironment() { vtbl = &EnvironmentSlots::table; }

// Passes result and controller on unchecked, so a test can also deliver a failure. The handler is
// taken out first and thus called once for each create call.
void StandInEnvironment::finish_controller(HRESULT result, StandInController* controller) {
  const auto handler = std::move(controller_handler);
  if (handler) handler->vtbl->Invoke(handler.get(), result, controller);
}

// Builds a starter that answers later from the message loop, as the real runtime does, instead of
// inside the start call. Both objects are captured by reference and must live until the posted
// tasks have run.
desktop::win32::EnvironmentStarter answering_from_loop(StandInEnvironment& environment, StandInController& controller) {
  using Handler = webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
  return [&environment, &controller](Handler* handler) {
    // The starter returns before the handler is called, so a reference has to travel with the
    // posted task.
    auto held = ComRef<Handler>::retain(handler);
    desktop::post_to_loop_thread([&environment, &controller, held] {
      // This call makes the backend ask for a controller, which stores the handler that the next
      // task needs. That is why the later steps are posted only after it.
      held->vtbl->Invoke(held.get(), S_OK, &environment);
      desktop::post_to_loop_thread([&environment, &controller] { environment.finish_controller(S_OK, &controller); });
      // Relies on posted tasks running in order: the script's handler exists only once the
      // controller has been delivered. Run earlier, this would find none and the start would hang.
      // The controller needs a web view here.
      desktop::post_to_loop_thread([&controller] { controller.web_view->finish_adding_script(S_OK); });
    });
    // Says only that the start was accepted; the outcome arrives through the handler.
    return desktop::Status::success();
  };
}

}  // namespace orvane::test
