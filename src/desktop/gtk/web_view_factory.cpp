#include "desktop/gtk/web_view_factory.h"

#include <string>
#include <utility>
#include <vector>

#include "desktop/gtk/graphics.h"
#include "desktop/gtk/local_scheme.h"
#include "desktop/gtk/navigation_filter.h"
#include "desktop/gtk/navigation_guard.h"
#include "desktop/gtk/page_bridge.h"
#include "platform/diagnostics.h"

namespace orvane::desktop::gtk {

WebViewFactory::WebViewFactory(const AppConfig& config, WebViewParts parts)
    : config_(config), parts_(std::move(parts)), gpu_(has_render_node(DRI_DIRECTORY)) {}

namespace {

// The window's rule: its page stays on its own origin and the local content;
// links elsewhere open externally only where the application asked for that.
NavigationRule rule_for(const AppConfig& config, const WindowConfig& window, bool open_links_externally) {
  return NavigationRule(window.url, config.local_content.scheme,
                        open_links_externally ? config.grants.url_scope : std::vector<std::string>{});
}

}  // namespace

WebViewFactory::~WebViewFactory() {
  for (auto& [label, filter] : filters_) webkit_user_content_filter_unref(filter);
  if (first_ != nullptr) g_object_unref(first_);
  if (context_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(context_), reinterpret_cast<gpointer*>(&context_));
}

Status WebViewFactory::start() {
  first_ = new_context();
  return serve_local_content(first_, config_.local_content);
}

void WebViewFactory::make_filters(std::function<void()> ready) {
  auto waiting = std::make_shared<std::size_t>(config_.windows.size());
  if (*waiting == 0) return ready();
  for (const auto& window : config_.windows) {
    const std::string label = window.label;
    make_navigation_filter(rule_for(config_, window, parts_.open_links_externally),
                           [this, label, waiting, ready](Result<WebKitUserContentFilter*> filter) {
                             if (filter)
                               filters_[label] = *filter;
                             else
                               platform::write_diagnostic("[shell] no navigation filter for the window \"" + label +
                                                          "\" (" + filter.error() +
                                                          "): it refuses frames of other origins too");
                             if (--*waiting == 0) ready();
                           });
  }
}

WebKitWebContext* WebViewFactory::context() {
  if (first_ != nullptr) return std::exchange(first_, nullptr);
  if (context_ != nullptr) return WEBKIT_WEB_CONTEXT(g_object_ref(context_));
  WebKitWebContext* context = new_context();
  // start() served this very content once already, so serving it again cannot fail.
  (void)serve_local_content(context, config_.local_content);
  return context;
}

WebKitWebContext* WebViewFactory::new_context() {
  context_ = webkit_web_context_new();
  g_object_add_weak_pointer(G_OBJECT(context_), reinterpret_cast<gpointer*>(&context_));
  return context_;
}

WebKitWebView* WebViewFactory::make(const WindowConfig& window) {
  WebKitWebContext* context = this->context();
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  g_object_unref(context);  // the view holds it now
  if (!gpu_) draw_without_compositing(view);
  trim_context_menus(view, parts_.on_context_menu);
  install_page_bridge(view, window.label, parts_.bridge, parts_.open_links_externally);
  // Before the window's own error page: see guard_navigation.
  const auto filter = filters_.find(window.label);
  guard_navigation(view, rule_for(config_, window, parts_.open_links_externally),
                   filter != filters_.end() ? filter->second : nullptr,
                   [bridge = parts_.bridge](std::string address) { bridge->open_externally(std::move(address)); });
  guard_downloads(view, rule_for(config_, window, parts_.open_links_externally),
                  parts_.save_dialog ? parts_.save_dialog : ask_in_file_chooser, parts_.on_download);
  if (parts_.on_view) parts_.on_view(view);
  return view;
}

}  // namespace orvane::desktop::gtk
