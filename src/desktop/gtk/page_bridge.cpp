#include "desktop/gtk/page_bridge.h"

#include <span>
#include <string_view>
#include <utility>

#include "desktop/embedded_file.h"
#include "desktop/gtk/page_origin.h"

namespace orvane {
// The scripts of src/desktop/scripts, compiled in.
std::span<const EmbeddedFile> desktop_scripts();
}  // namespace orvane

namespace orvane::desktop::gtk {
namespace {

// The isolated world: page scripts cannot run in it, so only our relay can
// reach the message handler registered there.
constexpr const char* BRIDGE_WORLD = "orvane-bridge";
constexpr const char* HANDLER_NAME = "orvaneBridge";

std::string script_source(std::string_view name) {
  for (const auto& file : desktop_scripts())
    if (file.path == name) return std::string(file.bytes);
  return {};
}

// Adds one of our scripts to `world` (null: the page's own world).
void add_script(WebKitUserContentManager* manager, std::string_view name, const char* world) {
  const std::string source = script_source(name);
  // The top frame only: a frame of another origin must never speak for the page.
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), frames, time, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames, time, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// What one web view's handler needs; owned by the handler's connection.
struct PageBridge {
  WebKitWebView* view;  // cleared by GObject when the view goes
  std::string label;
  std::shared_ptr<BridgeWorker> service;
};

void forget_page_bridge(gpointer data, GClosure*) {
  auto* page = static_cast<PageBridge*>(data);
  if (page->view != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(page->view), reinterpret_cast<gpointer*>(&page->view));
  delete page;
}

std::string string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return {};
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(value)) {
    char* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  g_object_unref(value);
  return text;
}

// Who is asking, as the application knows it: the address the web view shows
// now. A page that is navigating away can still send while the web view
// already reports the next address; the relay's stamp shows that, and such a
// request gets no address at all, so the bridge refuses it.
bridge::Sender sender_of(const PageBridge& page, JSCValue* message) {
  const char* uri = page.view ? webkit_web_view_get_uri(page.view) : nullptr;
  bridge::Sender sender{uri ? uri : "", page.label};
  if (!same_origin(sender.page_url, string_property(message, "page"))) sender.page_url.clear();
  return sender;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  const auto& page = *static_cast<PageBridge*>(data);
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  webkit_script_message_reply_ref(reply);
  page.service->submit(sender_of(page, message), string_property(message, "request"),
                       [context, reply](std::string text) {
                         JSCValue* value = jsc_value_new_string(context, text.c_str());
                         webkit_script_message_reply_return_value(reply, value);
                         g_object_unref(value);
                         webkit_script_message_reply_unref(reply);
                         g_object_unref(context);
                       });
  return TRUE;
}

}  // namespace

void install_page_bridge(WebKitWebView* view, const std::string& label, std::shared_ptr<BridgeWorker> service,
                         bool intercept_links) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  auto* page = new PageBridge{view, label, std::move(service)};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&page->view));
  g_signal_connect_data(manager, (std::string("script-message-with-reply-received::") + HANDLER_NAME).c_str(),
                        G_CALLBACK(on_message), page, forget_page_bridge, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, HANDLER_NAME, BRIDGE_WORLD);
  add_script(manager, "page_api.js", nullptr);
  add_script(manager, "relay.js", BRIDGE_WORLD);
  if (intercept_links) add_script(manager, "link_rule.js", BRIDGE_WORLD);
}

}  // namespace orvane::desktop::gtk
