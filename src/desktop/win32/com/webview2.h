// The WebView2 interfaces the backend calls, declared by hand: every slot in
// the runtime's order, the ones we call typed, the others placeholders. No
// virtual functions anywhere: a virtual destructor would add slots. The
// asserts below pin each called slot and each vtable's size, so that a
// mistyped layout fails the build instead of calling the wrong method.
#pragma once

#include <windows.h>

#include <cstdint>

#include "desktop/win32/com/unknown.h"

namespace orvane::desktop::win32::webview2 {

using com::slot;
using com::UnknownSlots;
using com::UnusedSlot;

// The vtables below name one another's interfaces, but only as pointers, so incomplete types are
// enough until each struct is defined.
struct ICoreWebView2;
struct ICoreWebView2_3;
struct ICoreWebView2_4;
struct ICoreWebView2_11;
struct ICoreWebView2_19;
struct ICoreWebView2ContextMenuItem;
struct ICoreWebView2ContextMenuItemCollection;
struct ICoreWebView2ContextMenuRequestedEventArgs;
struct ICoreWebView2Controller;
struct ICoreWebView2DownloadOperation;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2Environment;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;

// Our side of the runtime's callbacks: IUnknown and one Invoke(Args...).
template <class Tag, class... Args>
struct HandlerInterface {
  // The runtime calls our handlers through this table, so the types in Args are part of the binary
  // contract: they must match the runtime's Invoke in number, order and size. com::Callback fills
  // one such table for each handler type.
  struct Vtbl {
    UnknownSlots<HandlerInterface> unknown;
    HRESULT(STDMETHODCALLTYPE* Invoke)(HandlerInterface* self, Args... args);
  };
  // Lifted out of the tag so that Callback's QueryInterface can compare against Interface::iid
  // without knowing the tag.
  static constexpr GUID iid = Tag::iid;
  // This has to stay the only data member. A COM caller reads the vtable address from the first
  // bytes of the object; Callback keeps its reference count and function behind it, in the derived
  // class.
  const Vtbl* vtbl;
};

// The tags are never more than a type that carries an interface ID. The ID must match the
// runtime's digit for digit: the asserts at the end check layouts, not IDs, so a wrong digit would
// still build, and Callback would then answer E_NOINTERFACE when the runtime asks for the real
// one.
struct EnvironmentCreatedTag {
  static constexpr GUID iid{0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
};
// The controller passed to this handler is borrowed for the length of the call, as COM in
// parameters are. Keeping it takes ComRef::retain; adopt would later release a reference we never
// had.
struct ControllerCreatedTag {
  static constexpr GUID iid{0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
};
// The text passed on is the script's result as JSON, so a script that yields a string delivers it
// with its quotes. This handler and the next take the same argument types, and only the tag makes
// them two distinct C++ types.
struct ScriptExecutedTag {
  static constexpr GUID iid{0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
};
// Here the text is the ID the runtime gave the added script, which is what its removal method
// would ask for.
struct ScriptAddedTag {
  static constexpr GUID iid{0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
};
struct WebMessageReceivedTag {
  static constexpr GUID iid{0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
};
struct NavigationStartingTag {
  static constexpr GUID iid{0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
};
// Raised for failed loads as well as for good ones, so a handler has to ask get_IsSuccess before
// it treats the page as loaded.
struct NavigationCompletedTag {
  static constexpr GUID iid{0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
};
struct NewWindowRequestedTag {
  static constexpr GUID iid{0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
};
struct ContextMenuRequestedTag {
  static constexpr GUID iid{0x04d3fe1d, 0xab87, 0x42fb, {0xa8, 0x98, 0xda, 0x24, 0x1d, 0x35, 0xb6, 0x3c}};
};
struct DownloadStartingTag {
  static constexpr GUID iid{0xefedc989, 0xc396, 0x41ca, {0x83, 0xf7, 0x07, 0xf8, 0x45, 0xa5, 0x57, 0x24}};
};
// A successful error code does not mean that the web view is suspended: the BOOL has to be looked
// at too.
struct TrySuspendCompletedTag {
  static constexpr GUID iid{0x00f206a7, 0x9d17, 0x4605, {0x91, 0xf6, 0x4e, 0x8e, 0x4d, 0xe1, 0x92, 0xe3}};
};

using ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler =
    HandlerInterface<EnvironmentCreatedTag, HRESULT, ICoreWebView2Environment*>;
using ICoreWebView2CreateCoreWebView2ControllerCompletedHandler =
    HandlerInterface<ControllerCreatedTag, HRESULT, ICoreWebView2Controller*>;
using ICoreWebView2ExecuteScriptCompletedHandler = HandlerInterface<ScriptExecutedTag, HRESULT, LPCWSTR>;
using ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler =
    HandlerInterface<ScriptAddedTag, HRESULT, LPCWSTR>;
using ICoreWebView2WebMessageReceivedEventHandler =
    HandlerInterface<WebMessageReceivedTag, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using ICoreWebView2NavigationStartingEventHandler =
    HandlerInterface<NavigationStartingTag, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using ICoreWebView2NavigationCompletedEventHandler =
    HandlerInterface<NavigationCompletedTag, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using ICoreWebView2NewWindowRequestedEventHandler =
    HandlerInterface<NewWindowRequestedTag, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using ICoreWebView2ContextMenuRequestedEventHandler =
    HandlerInterface<ContextMenuRequestedTag, ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs*>;
using ICoreWebView2DownloadStartingEventHandler =
    HandlerInterface<DownloadStartingTag, ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>;
// Invoke(error code, whether the web view was suspended).
using ICoreWebView2TrySuspendCompletedHandler = HandlerInterface<TrySuspendCompletedTag, HRESULT, BOOL>;

// An add_ method writes this and the matching remove_ method takes it back. Every remove_ slot in
// this file is a placeholder, so a handler registered through these declarations cannot be
// unregistered through them. The runtime writes all eight bytes, which is why the last assert pins
// the size.
struct EventRegistrationToken {
  std::int64_t value;
};

// COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC
constexpr int MOVE_FOCUS_PROGRAMMATIC = 0;

// COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR; the others are command 0,
// check box 1, radio 2 and submenu 4.
constexpr int CONTEXT_MENU_ITEM_SEPARATOR = 3;

// COREWEBVIEW2_WEB_ERROR_STATUS: the ones where the server did not answer at all.
constexpr int WEB_ERROR_SERVER_UNREACHABLE = 6;
// The values are the runtime's and arrive as a plain int from get_WebErrorStatus. They are not
// contiguous here: 13 has no constant, so a range test from 6 to 14 would accept a status that
// this list leaves out.
constexpr int WEB_ERROR_TIMEOUT = 7;
constexpr int WEB_ERROR_INVALID_SERVER_RESPONSE = 8;
constexpr int WEB_ERROR_CONNECTION_ABORTED = 9;
constexpr int WEB_ERROR_CONNECTION_RESET = 10;
constexpr int WEB_ERROR_DISCONNECTED = 11;
constexpr int WEB_ERROR_CANNOT_CONNECT = 12;
// A navigation that the application cancels through put_Cancel, or replaces with another before it
// finishes, also completes with this status. On its own it does not show that the server failed.
constexpr int WEB_ERROR_OPERATION_CANCELED = 14;

// COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL
constexpr int MEMORY_USAGE_TARGET_NORMAL = 0;
// The level stays as set until it is set again, so code that lowers it for a hidden web view has
// to put it back to normal when the view is shown.
constexpr int MEMORY_USAGE_TARGET_LOW = 1;

// One slot a line, in the runtime's order; the formatter would split the long ones.
// clang-format off
struct ICoreWebView2EnvironmentVtbl {
  // ComRef reaches AddRef and Release as vtbl->unknown, so each vtable needs this member first and
  // under this name.
  UnknownSlots<ICoreWebView2Environment> unknown;
  // Asynchronous: the returned HRESULT tells only whether the work was started. The controller, or
  // the reason there is none, comes later through the handler, on a thread that must keep pumping
  // messages for it to arrive.
  HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)(
      ICoreWebView2Environment* self, HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
  // The name of a placeholder has no effect; its position does. To call one, replace it in place
  // with a typed function pointer and add an offset assert for it below. Moving or dropping a line
  // shifts each slot after it.
  UnusedSlot CreateWebResourceResponse;
  UnusedSlot get_BrowserVersionString;
  UnusedSlot add_NewBrowserVersionAvailable;
  UnusedSlot remove_NewBrowserVersionAvailable;
};

struct ICoreWebView2Environment {
  // The ID to pass to QueryInterface when asking an object for this interface. Being static, it
  // takes no room in the struct, which must remain one pointer in size.
  static constexpr GUID iid{0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  const ICoreWebView2EnvironmentVtbl* vtbl;
};

// The controller is the web view as its parent window sees it: visibility, position, focus and
// shutdown. What concerns the page itself is on ICoreWebView2, reached through the last slot.
struct ICoreWebView2ControllerVtbl {
  UnknownSlots<ICoreWebView2Controller> unknown;
  UnusedSlot get_IsVisible;
  // BOOL is a four-byte int, so it must not be declared as C++ bool. Visibility also matters for
  // suspending: TrySuspend fails while the controller is visible.
  HRESULT(STDMETHODCALLTYPE* put_IsVisible)(ICoreWebView2Controller* self, BOOL visible);
  UnusedSlot get_Bounds;
  // RECT by value: the x64 convention passes it through a hidden pointer to a copy.
  HRESULT(STDMETHODCALLTYPE* put_Bounds)(ICoreWebView2Controller* self, RECT bounds);
  UnusedSlot get_ZoomFactor;
  UnusedSlot put_ZoomFactor;
  UnusedSlot add_ZoomFactorChanged;
  UnusedSlot remove_ZoomFactorChanged;
  UnusedSlot SetBoundsAndZoomFactor;
  // The reason is an enum in the runtime, declared here as the int it is passed as;
  // MOVE_FOCUS_PROGRAMMATIC is the one value this file names.
  HRESULT(STDMETHODCALLTYPE* MoveFocus)(ICoreWebView2Controller* self, int reason);
  UnusedSlot add_MoveFocusRequested;
  UnusedSlot remove_MoveFocusRequested;
  UnusedSlot add_GotFocus;
  UnusedSlot remove_GotFocus;
  UnusedSlot add_LostFocus;
  UnusedSlot remove_LostFocus;
  UnusedSlot add_AcceleratorKeyPressed;
  UnusedSlot remove_AcceleratorKeyPressed;
  UnusedSlot get_ParentWindow;
  UnusedSlot put_ParentWindow;
  // Bounds are relative to the parent, so moving the parent does not change them. The runtime
  // still has to hear of the move to place what it positions on the screen, such as popups;
  // AppWindow reports WM_MOVE to its content for such a purpose.
  HRESULT(STDMETHODCALLTYPE* NotifyParentWindowPositionChanged)(ICoreWebView2Controller* self);
  // Release only gives up a reference, whereas this shuts the web view down. It has to come before
  // the last reference to the controller is dropped, as it needs the pointer.
  HRESULT(STDMETHODCALLTYPE* Close)(ICoreWebView2Controller* self);
  // The out parameter comes with a reference that the caller now owns, so it belongs in
  // ComRef::adopt; retain would add a second one that nobody releases.
  HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(ICoreWebView2Controller* self, ICoreWebView2** web_view);
};

struct ICoreWebView2Controller {
  static constexpr GUID iid{0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  const ICoreWebView2ControllerVtbl* vtbl;
};

// A published COM interface never changes, so this table is final at 3 + 58 = 61 slots. Newer
// methods appear in the numbered interfaces further down, which is why this struct must not be
// extended.
struct ICoreWebView2Vtbl {
  UnknownSlots<ICoreWebView2> unknown;
  UnusedSlot get_Settings;
  // The runtime allocates the string and the caller frees it with CoTaskMemFree, which
  // com::take_string does after copying. The same holds for the other LPWSTR* out parameters in
  // this file.
  HRESULT(STDMETHODCALLTYPE* get_Source)(ICoreWebView2* self, LPWSTR* uri);
  // Needs a full URI with its scheme. Success means only that the navigation was accepted; how the
  // load ended is told by NavigationCompleted.
  HRESULT(STDMETHODCALLTYPE* Navigate)(ICoreWebView2* self, LPCWSTR uri);
  // The new page has the origin about:blank, not that of the page it replaces, and the runtime
  // limits the text to 2 MB.
  HRESULT(STDMETHODCALLTYPE* NavigateToString)(ICoreWebView2* self, LPCWSTR html);
  // Covers navigations of the top-level document only; those inside frames have an event of their
  // own, the placeholder add_FrameNavigationStarting. The runtime takes its own reference to the
  // handler, so the caller's ComRef may go away after the call.
  HRESULT(STDMETHODCALLTYPE* add_NavigationStarting)(
      ICoreWebView2* self, ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token);
  UnusedSlot remove_NavigationStarting;
  UnusedSlot add_ContentLoading;
  UnusedSlot remove_ContentLoading;
  UnusedSlot add_SourceChanged;
  UnusedSlot remove_SourceChanged;
  UnusedSlot add_HistoryChanged;
  UnusedSlot remove_HistoryChanged;
  HRESULT(STDMETHODCALLTYPE* add_NavigationCompleted)(
      ICoreWebView2* self, ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token);
  UnusedSlot remove_NavigationCompleted;
  UnusedSlot add_FrameNavigationStarting;
  UnusedSlot remove_FrameNavigationStarting;
  UnusedSlot add_FrameNavigationCompleted;
  UnusedSlot remove_FrameNavigationCompleted;
  UnusedSlot add_ScriptDialogOpening;
  UnusedSlot remove_ScriptDialogOpening;
  UnusedSlot add_PermissionRequested;
  UnusedSlot remove_PermissionRequested;
  UnusedSlot add_ProcessFailed;
  UnusedSlot remove_ProcessFailed;
  // The script runs in each document loaded from then on, frames included, before the page's own
  // scripts, but not in the document already loaded. It is in place only once the handler has been
  // called, so a navigation started earlier may go without it.
  HRESULT(STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)(
      ICoreWebView2* self, LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler);
  UnusedSlot RemoveScriptToExecuteOnDocumentCreated;
  // Unlike the method above, this runs the script once, in the document loaded now. Nothing of it
  // carries over to the next page.
  HRESULT(STDMETHODCALLTYPE* ExecuteScript)(ICoreWebView2* self, LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler* handler);
  UnusedSlot CapturePreview;
  HRESULT(STDMETHODCALLTYPE* Reload)(ICoreWebView2* self);
  UnusedSlot PostWebMessageAsJson;
  // The page receives the text as a string in its message event. The placeholder for the JSON
  // variant would have the runtime parse it into a value first.
  HRESULT(STDMETHODCALLTYPE* PostWebMessageAsString)(ICoreWebView2* self, LPCWSTR message);
  // Raised when the page posts a message to the application, the opposite direction to
  // PostWebMessageAsString.
  HRESULT(STDMETHODCALLTYPE* add_WebMessageReceived)(
      ICoreWebView2* self, ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token);
  UnusedSlot remove_WebMessageReceived;
  UnusedSlot CallDevToolsProtocolMethod;
  UnusedSlot get_BrowserProcessId;
  UnusedSlot get_CanGoBack;
  UnusedSlot get_CanGoForward;
  UnusedSlot GoBack;
  UnusedSlot GoForward;
  UnusedSlot GetDevToolsProtocolEventReceiver;
  UnusedSlot Stop;
  // Raised when a page asks for another window, for example through window.open. Unless a handler
  // marks the request as handled, the runtime opens a window of its own.
  HRESULT(STDMETHODCALLTYPE* add_NewWindowRequested)(
      ICoreWebView2* self, ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token);
  UnusedSlot remove_NewWindowRequested;
  UnusedSlot add_DocumentTitleChanged;
  UnusedSlot remove_DocumentTitleChanged;
  UnusedSlot get_DocumentTitle;
  UnusedSlot AddHostObjectToScript;
  UnusedSlot RemoveHostObjectFromScript;
  UnusedSlot OpenDevToolsWindow;
  UnusedSlot add_ContainsFullScreenElementChanged;
  UnusedSlot remove_ContainsFullScreenElementChanged;
  UnusedSlot get_ContainsFullScreenElement;
  UnusedSlot add_WebResourceRequested;
  UnusedSlot remove_WebResourceRequested;
  UnusedSlot AddWebResourceRequestedFilter;
  UnusedSlot RemoveWebResourceRequestedFilter;
  UnusedSlot add_WindowCloseRequested;
  UnusedSlot remove_WindowCloseRequested;
};

struct ICoreWebView2 {
  static constexpr GUID iid{0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  const ICoreWebView2Vtbl* vtbl;
};

// Later versions of ICoreWebView2 repeat every slot of the versions before
// them and add their own at the end. Slots a version adds (those we never
// call are only counted): ICoreWebView2 58 after IUnknown's, _2 7 (resource
// responses, DOMContentLoaded, cookies, environment), _3 5 (suspending, host
// name mapping), then _4 to _18: frames and downloads 4, client certificates
// 2, the task manager 1, PDF printing 1, muting 7, the download dialog 9,
// basic authentication 2, context menus 3, the status bar 3, the profile 1,
// server certificates 3, favicons 4, printing 3, shared buffers 1, external
// URI schemes 2; and _19 2 (the memory usage target).
struct ICoreWebView2_3Vtbl {
  // Each version has its own self type, so a pointer to one version cannot be passed to another
  // version's method without a cast, though the slots they share sit at the same offsets.
  UnknownSlots<ICoreWebView2_3> unknown;
  // 58 is the size of ICoreWebView2's table without IUnknown: 61 - 3. An array of pointers takes
  // the same room as that many separate slots.
  UnusedSlot v1[58];
  UnusedSlot v2[7];
  // Slot 3 + 58 + 7 = 68. The runtime may decline, for instance while the controller is visible,
  // so the handler's BOOL decides whether the view is suspended.
  HRESULT(STDMETHODCALLTYPE* TrySuspend)(ICoreWebView2_3* self, ICoreWebView2TrySuspendCompletedHandler* handler);
  // Making the controller visible resumes a suspended web view as well; this call is for waking
  // one without showing it.
  HRESULT(STDMETHODCALLTYPE* Resume)(ICoreWebView2_3* self);
  UnusedSlot get_IsSuspended;
  UnusedSlot SetVirtualHostNameToFolderMapping;
  UnusedSlot ClearVirtualHostNameToFolderMapping;
};

struct ICoreWebView2_3 {
  // Ask an ICoreWebView2 for this ID through QueryInterface; a cast is not enough. A runtime older
  // than the interface answers E_NOINTERFACE, so callers need a way to go on without it. This
  // holds for the other numbered versions too.
  static constexpr GUID iid{0xa0d6df20, 0x3b92, 0x416d, {0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72, 0x78, 0x57}};
  const ICoreWebView2_3Vtbl* vtbl;
};

struct ICoreWebView2_4Vtbl {
  UnknownSlots<ICoreWebView2_4> unknown;
  UnusedSlot v1[58];
  UnusedSlot v2[7];
  // Stands for the five slots written out in ICoreWebView2_3Vtbl, from TrySuspend on. The total
  // before this version's own slots is thus 3 + 58 + 7 + 5 = 73.
  UnusedSlot v3[5];
  UnusedSlot add_FrameCreated;
  UnusedSlot remove_FrameCreated;
  // Slot 75, after the two frame slots at 73 and 74.
  HRESULT(STDMETHODCALLTYPE* add_DownloadStarting)(
      ICoreWebView2_4* self, ICoreWebView2DownloadStartingEventHandler* handler, EventRegistrationToken* token);
  UnusedSlot remove_DownloadStarting;
};

struct ICoreWebView2_4 {
  static constexpr GUID iid{0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
  const ICoreWebView2_4Vtbl* vtbl;
};

// Adding up the counts gives the first slot of this version: 73 + 4 + 2 + 1 + 1 + 7 + 9 + 2 = 99.
// A wrong count in one array would shift add_ContextMenuRequested away from slot 100, and the
// assert on it would stop the build.
struct ICoreWebView2_11Vtbl {
  UnknownSlots<ICoreWebView2_11> unknown;
  UnusedSlot v1[58];
  UnusedSlot v2[7];
  UnusedSlot v3[5];
  UnusedSlot v4[4];
  UnusedSlot v5[2];
  UnusedSlot v6[1];
  UnusedSlot v7[1];
  UnusedSlot v8[7];
  UnusedSlot v9[9];
  UnusedSlot v10[2];
  UnusedSlot CallDevToolsProtocolMethodForSession;
  HRESULT(STDMETHODCALLTYPE* add_ContextMenuRequested)(
      ICoreWebView2_11* self, ICoreWebView2ContextMenuRequestedEventHandler* handler, EventRegistrationToken* token);
  UnusedSlot remove_ContextMenuRequested;
};

struct ICoreWebView2_11 {
  static constexpr GUID iid{0x0be78e56, 0xc193, 0x4051, {0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0, 0x8b, 0xdb}};
  const ICoreWebView2_11Vtbl* vtbl;
};

struct ICoreWebView2_19Vtbl {
  UnknownSlots<ICoreWebView2_19> unknown;
  UnusedSlot v1[58];
  UnusedSlot v2[7];
  UnusedSlot v3[5];
  UnusedSlot v4[4];
  UnusedSlot v5[2];
  UnusedSlot v6[1];
  UnusedSlot v7[1];
  UnusedSlot v8[7];
  UnusedSlot v9[9];
  UnusedSlot v10[2];
  // The three slots spelled out in ICoreWebView2_11Vtbl, so v12 starts at 102, where that table
  // ends.
  UnusedSlot v11[3];
  UnusedSlot v12[3];
  UnusedSlot v13[1];
  UnusedSlot v14[3];
  UnusedSlot v15[4];
  UnusedSlot v16[3];
  UnusedSlot v17[1];
  // From 102 on, the counts 3 + 1 + 3 + 4 + 3 + 1 + 2 add 17, which puts
  // get_MemoryUsageTargetLevel at slot 119 and the setter at 120.
  UnusedSlot v18[2];
  UnusedSlot get_MemoryUsageTargetLevel;
  // A hint about how much memory the web view should use. It does not stop scripts the way
  // suspending does, so it also suits a page that has to keep running out of sight.
  HRESULT(STDMETHODCALLTYPE* put_MemoryUsageTargetLevel)(ICoreWebView2_19* self, int level);
};

struct ICoreWebView2_19 {
  static constexpr GUID iid{0x6921f954, 0x79b0, 0x437f, {0xa9, 0x97, 0xc8, 0x58, 0x11, 0x89, 0x7c, 0x68}};
  const ICoreWebView2_19Vtbl* vtbl;
};

struct ICoreWebView2WebMessageReceivedEventArgsVtbl {
  UnknownSlots<ICoreWebView2WebMessageReceivedEventArgs> unknown;
  // The address of the document that posted the message, supplied by the runtime and not by the
  // page. Decisions about who is asking should rest on this and not on the message's own text.
  HRESULT(STDMETHODCALLTYPE* get_Source)(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* source);
  // Works for any posted value. A page that posts the string hello gives the text with quotes
  // around it here, and without them from TryGetWebMessageAsString.
  HRESULT(STDMETHODCALLTYPE* get_WebMessageAsJson)(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* json);
  // Fails when the page posted something other than a string, such as an object, so the result has
  // to be checked before the text is used.
  HRESULT(STDMETHODCALLTYPE* TryGetWebMessageAsString)(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* text);
};

struct ICoreWebView2WebMessageReceivedEventArgs {
  static constexpr GUID iid{0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
  const ICoreWebView2WebMessageReceivedEventArgsVtbl* vtbl;
};

struct ICoreWebView2NavigationStartingEventArgsVtbl {
  UnknownSlots<ICoreWebView2NavigationStartingEventArgs> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Uri)(ICoreWebView2NavigationStartingEventArgs* self, LPWSTR* uri);
  HRESULT(STDMETHODCALLTYPE* get_IsUserInitiated)(ICoreWebView2NavigationStartingEventArgs* self, BOOL* by_user);
  // A server redirect raises NavigationStarting again with the new address, so a rule about
  // allowed addresses is applied to each hop and not just to the first.
  HRESULT(STDMETHODCALLTYPE* get_IsRedirected)(ICoreWebView2NavigationStartingEventArgs* self, BOOL* redirected);
  UnusedSlot get_RequestHeaders;
  HRESULT(STDMETHODCALLTYPE* get_Cancel)(ICoreWebView2NavigationStartingEventArgs* self, BOOL* cancel);
  // The runtime reads this when the handler returns. These arguments offer no deferral, so the
  // decision has to be made inside the handler and cannot wait for another thread.
  HRESULT(STDMETHODCALLTYPE* put_Cancel)(ICoreWebView2NavigationStartingEventArgs* self, BOOL cancel);
  UnusedSlot get_NavigationId;
};

struct ICoreWebView2NavigationStartingEventArgs {
  static constexpr GUID iid{0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
  const ICoreWebView2NavigationStartingEventArgsVtbl* vtbl;
};

struct ICoreWebView2NavigationCompletedEventArgsVtbl {
  UnknownSlots<ICoreWebView2NavigationCompletedEventArgs> unknown;
  HRESULT(STDMETHODCALLTYPE* get_IsSuccess)(ICoreWebView2NavigationCompletedEventArgs* self, BOOL* success);
  // The runtime's enum is four bytes wide, hence int*. The value is to be compared with the
  // WEB_ERROR constants above, and says why a load failed when get_IsSuccess gave FALSE.
  HRESULT(STDMETHODCALLTYPE* get_WebErrorStatus)(ICoreWebView2NavigationCompletedEventArgs* self, int* status);
  UnusedSlot get_NavigationId;
};

struct ICoreWebView2NavigationCompletedEventArgs {
  static constexpr GUID iid{0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
  const ICoreWebView2NavigationCompletedEventArgsVtbl* vtbl;
};

struct ICoreWebView2NewWindowRequestedEventArgsVtbl {
  UnknownSlots<ICoreWebView2NewWindowRequestedEventArgs> unknown;
  UnusedSlot get_Uri;
  UnusedSlot put_NewWindow;
  UnusedSlot get_NewWindow;
  // TRUE tells the runtime that the application has dealt with the request, which keeps it from
  // opening a window of its own.
  HRESULT(STDMETHODCALLTYPE* put_Handled)(ICoreWebView2NewWindowRequestedEventArgs* self, BOOL handled);
  UnusedSlot get_Handled;
  UnusedSlot get_IsUserInitiated;
  UnusedSlot GetDeferral;
  UnusedSlot get_WindowFeatures;
};

struct ICoreWebView2NewWindowRequestedEventArgs {
  static constexpr GUID iid{0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
  const ICoreWebView2NewWindowRequestedEventArgsVtbl* vtbl;
};

struct ICoreWebView2DownloadStartingEventArgsVtbl {
  UnknownSlots<ICoreWebView2DownloadStartingEventArgs> unknown;
  // The arguments do not carry the address themselves; it has to be read from this operation
  // through get_Uri. The operation comes with a reference that the caller must release.
  HRESULT(STDMETHODCALLTYPE* get_DownloadOperation)(ICoreWebView2DownloadStartingEventArgs* self, ICoreWebView2DownloadOperation** operation);
  UnusedSlot get_Cancel;
  // Setting TRUE stops the download before it goes ahead. This is the way to refuse one here, as
  // the operation's own Cancel is a placeholder.
  HRESULT(STDMETHODCALLTYPE* put_Cancel)(ICoreWebView2DownloadStartingEventArgs* self, BOOL cancel);
  UnusedSlot get_ResultFilePath;
  UnusedSlot put_ResultFilePath;
  UnusedSlot get_Handled;
  UnusedSlot put_Handled;
  UnusedSlot GetDeferral;
};

struct ICoreWebView2DownloadStartingEventArgs {
  static constexpr GUID iid{0xe99bbe21, 0x43e9, 0x4544, {0xa7, 0x32, 0x28, 0x27, 0x64, 0xea, 0xfa, 0x60}};
  const ICoreWebView2DownloadStartingEventArgsVtbl* vtbl;
};

struct ICoreWebView2DownloadOperationVtbl {
  UnknownSlots<ICoreWebView2DownloadOperation> unknown;
  UnusedSlot add_BytesReceivedChanged;
  UnusedSlot remove_BytesReceivedChanged;
  UnusedSlot add_EstimatedEndTimeChanged;
  UnusedSlot remove_EstimatedEndTimeChanged;
  UnusedSlot add_StateChanged;
  UnusedSlot remove_StateChanged;
  // Three IUnknown slots and three pairs of add and remove slots come first, so this is slot 3 + 6
  // = 9.
  HRESULT(STDMETHODCALLTYPE* get_Uri)(ICoreWebView2DownloadOperation* self, LPWSTR* uri);
  UnusedSlot get_ContentDisposition;
  UnusedSlot get_MimeType;
  UnusedSlot get_TotalBytesToReceive;
  UnusedSlot get_BytesReceived;
  UnusedSlot get_EstimatedEndTime;
  UnusedSlot get_ResultFilePath;
  UnusedSlot get_State;
  UnusedSlot get_InterruptReason;
  UnusedSlot Cancel;
  UnusedSlot Pause;
  UnusedSlot Resume;
  UnusedSlot get_CanResume;
};

struct ICoreWebView2DownloadOperation {
  static constexpr GUID iid{0x3d6b6cf2, 0xafe1, 0x44c7, {0xa9, 0x95, 0xc6, 0x51, 0x17, 0x71, 0x43, 0x36}};
  const ICoreWebView2DownloadOperationVtbl* vtbl;
};

struct ICoreWebView2ContextMenuRequestedEventArgsVtbl {
  UnknownSlots<ICoreWebView2ContextMenuRequestedEventArgs> unknown;
  // The collection is the menu about to be shown, not a copy, so removing items from it changes
  // what the user sees. The caller owns the reference it comes with.
  HRESULT(STDMETHODCALLTYPE* get_MenuItems)(ICoreWebView2ContextMenuRequestedEventArgs* self, ICoreWebView2ContextMenuItemCollection** items);
  UnusedSlot get_ContextMenuTarget;
  UnusedSlot get_Location;
  UnusedSlot put_SelectedCommandId;
  UnusedSlot get_SelectedCommandId;
  // TRUE keeps the runtime from showing its menu at all. To show a shortened menu, change the
  // items and leave this alone.
  HRESULT(STDMETHODCALLTYPE* put_Handled)(ICoreWebView2ContextMenuRequestedEventArgs* self, BOOL handled);
  UnusedSlot get_Handled;
  UnusedSlot GetDeferral;
};

struct ICoreWebView2ContextMenuRequestedEventArgs {
  static constexpr GUID iid{0xa1d309ee, 0xc03f, 0x11eb, {0x85, 0x29, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
  const ICoreWebView2ContextMenuRequestedEventArgsVtbl* vtbl;
};

struct ICoreWebView2ContextMenuItemCollectionVtbl {
  UnknownSlots<ICoreWebView2ContextMenuItemCollection> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Count)(ICoreWebView2ContextMenuItemCollection* self, UINT32* count);
  // Indices run from 0 to the count less one, and the item returned carries a reference for the
  // caller to release.
  HRESULT(STDMETHODCALLTYPE* GetValueAtIndex)(ICoreWebView2ContextMenuItemCollection* self, UINT32 index, ICoreWebView2ContextMenuItem** item);
  // Later items move down by one: after removing index 1 of three, the former index 2 is at index
  // 1 and the count is 2. A loop that removes as it goes should run from the end, or stay at the
  // same index after a removal.
  HRESULT(STDMETHODCALLTYPE* RemoveValueAtIndex)(ICoreWebView2ContextMenuItemCollection* self, UINT32 index);
  UnusedSlot InsertValueAtIndex;
};

struct ICoreWebView2ContextMenuItemCollection {
  static constexpr GUID iid{0xf562a2f5, 0xc415, 0x45cf, {0xb9, 0x09, 0xd4, 0xb7, 0xc1, 0xe2, 0x76, 0xd3}};
  const ICoreWebView2ContextMenuItemCollectionVtbl* vtbl;
};

struct ICoreWebView2ContextMenuItemVtbl {
  UnknownSlots<ICoreWebView2ContextMenuItem> unknown;
  // The name is the same in every display language, whereas the label is translated. Items should
  // therefore be recognised by name. Separators are told apart by get_Kind instead.
  HRESULT(STDMETHODCALLTYPE* get_Name)(ICoreWebView2ContextMenuItem* self, LPWSTR* name);
  UnusedSlot get_Label;
  UnusedSlot get_CommandId;
  UnusedSlot get_ShortcutKeyDescription;
  UnusedSlot get_Icon;
  // COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND, an enum: an int.
  HRESULT(STDMETHODCALLTYPE* get_Kind)(ICoreWebView2ContextMenuItem* self, int* kind);
  UnusedSlot put_IsEnabled;
  UnusedSlot get_IsEnabled;
  UnusedSlot put_IsChecked;
  UnusedSlot get_IsChecked;
  UnusedSlot get_Children;
  UnusedSlot add_CustomItemSelected;
  UnusedSlot remove_CustomItemSelected;
};

struct ICoreWebView2ContextMenuItem {
  static constexpr GUID iid{0x7aed49e3, 0xa93f, 0x497a, {0x81, 0x1c, 0x74, 0x9c, 0x6b, 0x6b, 0x6c, 0x65}};
  const ICoreWebView2ContextMenuItemVtbl* vtbl;
};

// clang-format on

// The layout, slot by slot.
static_assert(offsetof(ICoreWebView2EnvironmentVtbl, CreateCoreWebView2Controller) == slot(3));
// The size assert catches what the offset asserts cannot: a slot missing or added after the last
// typed one. Here 3 + 5 slots make 8, or 64 bytes in a 64-bit build.
static_assert(sizeof(ICoreWebView2EnvironmentVtbl) == slot(8));

static_assert(offsetof(ICoreWebView2ControllerVtbl, put_IsVisible) == slot(4));
static_assert(offsetof(ICoreWebView2ControllerVtbl, put_Bounds) == slot(6));
static_assert(offsetof(ICoreWebView2ControllerVtbl, MoveFocus) == slot(12));
static_assert(offsetof(ICoreWebView2ControllerVtbl, NotifyParentWindowPositionChanged) == slot(23));
static_assert(offsetof(ICoreWebView2ControllerVtbl, Close) == slot(24));
static_assert(offsetof(ICoreWebView2ControllerVtbl, get_CoreWebView2) == slot(25));
// 23 slots follow the three of IUnknown. Since get_CoreWebView2 at 25 is the last, this also shows
// that nothing was added behind it.
static_assert(sizeof(ICoreWebView2ControllerVtbl) == slot(26));

static_assert(offsetof(ICoreWebView2Vtbl, get_Source) == slot(4));
static_assert(offsetof(ICoreWebView2Vtbl, Navigate) == slot(5));
static_assert(offsetof(ICoreWebView2Vtbl, NavigateToString) == slot(6));
static_assert(offsetof(ICoreWebView2Vtbl, add_NavigationStarting) == slot(7));
// Slots 8 to 14 hold seven placeholders between the two navigation events. Checking each called
// slot narrows a mistake down to the stretch since the previous assert that held.
static_assert(offsetof(ICoreWebView2Vtbl, add_NavigationCompleted) == slot(15));
static_assert(offsetof(ICoreWebView2Vtbl, AddScriptToExecuteOnDocumentCreated) == slot(27));
static_assert(offsetof(ICoreWebView2Vtbl, ExecuteScript) == slot(29));
static_assert(offsetof(ICoreWebView2Vtbl, Reload) == slot(31));
static_assert(offsetof(ICoreWebView2Vtbl, PostWebMessageAsString) == slot(33));
static_assert(offsetof(ICoreWebView2Vtbl, add_WebMessageReceived) == slot(34));
static_assert(offsetof(ICoreWebView2Vtbl, add_NewWindowRequested) == slot(44));
// 61 less IUnknown's three is the 58 that the later versions use for v1, and the next assert ties
// the two together.
static_assert(sizeof(ICoreWebView2Vtbl) == slot(61));

// The versions before _3 end where ICoreWebView2 and _2 end.
static_assert(sizeof(ICoreWebView2Vtbl) == offsetof(ICoreWebView2_3Vtbl, v2));
static_assert(offsetof(ICoreWebView2_3Vtbl, TrySuspend) == slot(68));
static_assert(offsetof(ICoreWebView2_3Vtbl, Resume) == slot(69));
static_assert(sizeof(ICoreWebView2_3Vtbl) == slot(73));
// Ties _4 to _3 directly: the first slot that _4 adds must sit where the table of _3 ends.
// Changing a count in only one of the two tables breaks the build here.
static_assert(offsetof(ICoreWebView2_4Vtbl, add_FrameCreated) == sizeof(ICoreWebView2_3Vtbl));
static_assert(offsetof(ICoreWebView2_4Vtbl, add_DownloadStarting) == slot(75));
static_assert(sizeof(ICoreWebView2_4Vtbl) == slot(77));
static_assert(offsetof(ICoreWebView2_11Vtbl, v4) == sizeof(ICoreWebView2_3Vtbl));
static_assert(offsetof(ICoreWebView2_11Vtbl, add_ContextMenuRequested) == slot(100));
static_assert(sizeof(ICoreWebView2_11Vtbl) == slot(102));
// The same link between _11 and _19, which share the counts v4 to v10 but write them out
// separately.
static_assert(offsetof(ICoreWebView2_19Vtbl, v12) == sizeof(ICoreWebView2_11Vtbl));
static_assert(offsetof(ICoreWebView2_19Vtbl, get_MemoryUsageTargetLevel) == slot(119));
static_assert(offsetof(ICoreWebView2_19Vtbl, put_MemoryUsageTargetLevel) == slot(120));
static_assert(sizeof(ICoreWebView2_19Vtbl) == slot(121));
// With the links at v4 and v12, the long list of counts is checked at two points on the way and
// not only at its end.
static_assert(offsetof(ICoreWebView2_19Vtbl, v4) == sizeof(ICoreWebView2_3Vtbl));

static_assert(offsetof(ICoreWebView2WebMessageReceivedEventArgsVtbl, get_Source) == slot(3));
static_assert(offsetof(ICoreWebView2WebMessageReceivedEventArgsVtbl, get_WebMessageAsJson) == slot(4));
static_assert(offsetof(ICoreWebView2WebMessageReceivedEventArgsVtbl, TryGetWebMessageAsString) == slot(5));
static_assert(sizeof(ICoreWebView2WebMessageReceivedEventArgsVtbl) == slot(6));

static_assert(offsetof(ICoreWebView2NavigationStartingEventArgsVtbl, get_Uri) == slot(3));
static_assert(offsetof(ICoreWebView2NavigationStartingEventArgsVtbl, get_IsUserInitiated) == slot(4));
static_assert(offsetof(ICoreWebView2NavigationStartingEventArgsVtbl, get_IsRedirected) == slot(5));
static_assert(offsetof(ICoreWebView2NavigationStartingEventArgsVtbl, get_Cancel) == slot(7));
static_assert(offsetof(ICoreWebView2NavigationStartingEventArgsVtbl, put_Cancel) == slot(8));
// Ten slots: IUnknown's three and seven of its own, including the placeholder at the end that no
// offset assert covers.
static_assert(sizeof(ICoreWebView2NavigationStartingEventArgsVtbl) == slot(10));

static_assert(offsetof(ICoreWebView2NavigationCompletedEventArgsVtbl, get_IsSuccess) == slot(3));
static_assert(offsetof(ICoreWebView2NavigationCompletedEventArgsVtbl, get_WebErrorStatus) == slot(4));
static_assert(sizeof(ICoreWebView2NavigationCompletedEventArgsVtbl) == slot(6));

static_assert(offsetof(ICoreWebView2NewWindowRequestedEventArgsVtbl, put_Handled) == slot(6));
static_assert(sizeof(ICoreWebView2NewWindowRequestedEventArgsVtbl) == slot(11));

static_assert(offsetof(ICoreWebView2DownloadStartingEventArgsVtbl, get_DownloadOperation) == slot(3));
static_assert(offsetof(ICoreWebView2DownloadStartingEventArgsVtbl, put_Cancel) == slot(5));
static_assert(sizeof(ICoreWebView2DownloadStartingEventArgsVtbl) == slot(11));

static_assert(offsetof(ICoreWebView2DownloadOperationVtbl, get_Uri) == slot(9));
// Only get_Uri is called, yet the whole table is declared and counted, so a slot made callable
// later already has its place.
static_assert(sizeof(ICoreWebView2DownloadOperationVtbl) == slot(22));

static_assert(offsetof(ICoreWebView2ContextMenuRequestedEventArgsVtbl, get_MenuItems) == slot(3));
static_assert(offsetof(ICoreWebView2ContextMenuRequestedEventArgsVtbl, put_Handled) == slot(8));
static_assert(sizeof(ICoreWebView2ContextMenuRequestedEventArgsVtbl) == slot(11));

static_assert(offsetof(ICoreWebView2ContextMenuItemCollectionVtbl, get_Count) == slot(3));
static_assert(offsetof(ICoreWebView2ContextMenuItemCollectionVtbl, GetValueAtIndex) == slot(4));
static_assert(offsetof(ICoreWebView2ContextMenuItemCollectionVtbl, RemoveValueAtIndex) == slot(5));
static_assert(sizeof(ICoreWebView2ContextMenuItemCollectionVtbl) == slot(7));

static_assert(offsetof(ICoreWebView2ContextMenuItemVtbl, get_Name) == slot(3));
static_assert(offsetof(ICoreWebView2ContextMenuItemVtbl, get_Kind) == slot(8));
static_assert(sizeof(ICoreWebView2ContextMenuItemVtbl) == slot(16));

// Each handler we implement: IUnknown, then Invoke at slot 3, and nothing else.
template <class Handler>
constexpr bool has_handler_layout() {
  // The last condition makes sure that the interface holds just its vtable pointer. Callback
  // objects are larger, but the runtime sees them only through this leading part.
  return offsetof(typename Handler::Vtbl, Invoke) == slot(3) && sizeof(typename Handler::Vtbl) == slot(4) &&
         sizeof(Handler) == sizeof(void*);
}
// Being a template, the check does nothing until it is named for a type, so a new handler alias
// needs its own line here. The eleven lines cover the eleven aliases above.
static_assert(has_handler_layout<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>());
static_assert(has_handler_layout<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>());
static_assert(has_handler_layout<ICoreWebView2ExecuteScriptCompletedHandler>());
static_assert(has_handler_layout<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>());
static_assert(has_handler_layout<ICoreWebView2WebMessageReceivedEventHandler>());
static_assert(has_handler_layout<ICoreWebView2NavigationStartingEventHandler>());
static_assert(has_handler_layout<ICoreWebView2NavigationCompletedEventHandler>());
static_assert(has_handler_layout<ICoreWebView2NewWindowRequestedEventHandler>());
static_assert(has_handler_layout<ICoreWebView2TrySuspendCompletedHandler>());
static_assert(has_handler_layout<ICoreWebView2ContextMenuRequestedEventHandler>());
static_assert(has_handler_layout<ICoreWebView2DownloadStartingEventHandler>());

// An interface pointer is the address of its vtable pointer and nothing more.
static_assert(sizeof(ICoreWebView2) == sizeof(void*) && sizeof(ICoreWebView2Controller) == sizeof(void*));
// A second data member or a virtual function in one of these structs would make it larger than a
// pointer and fail here. Static members such as iid do not count.
static_assert(sizeof(ICoreWebView2Environment) == sizeof(void*));
static_assert(sizeof(ICoreWebView2_3) == sizeof(void*) && sizeof(ICoreWebView2_19) == sizeof(void*));
static_assert(sizeof(ICoreWebView2_4) == sizeof(void*) && sizeof(ICoreWebView2DownloadOperation) == sizeof(void*));
static_assert(sizeof(ICoreWebView2_11) == sizeof(void*) && sizeof(ICoreWebView2ContextMenuItem) == sizeof(void*));
// The add_ methods write through a pointer to this struct, so a smaller one would let the runtime
// write past its end.
static_assert(sizeof(EventRegistrationToken) == 8);

}  // namespace orvane::desktop::win32::webview2
