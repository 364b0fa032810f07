// Makes the web views of an application's windows, each with everything its
// pages rely on: the page bridge, the navigation guard with its filter, the
// download guard and the context-menu rule, in one web context that serves
// the local content.
// The context lasts while some view holds it; once the last view is gone, so
// is the context and every process WebKit ran for it, web and network alike.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "desktop/app_config.h"
#include "desktop/bridge_worker.h"
#include "desktop/gtk/context_menu.h"
#include "desktop/gtk/download_guard.h"
#include "desktop/gtk/save_dialog.h"
#include "desktop/status.h"

namespace orvane::desktop::gtk {

struct WebViewParts {
  std::shared_ptr<BridgeWorker> bridge;
  bool open_links_externally = false;
  ContextMenuObserver on_context_menu;
  // Where downloads ask to be saved; none: the desktop's own save dialog.
  SaveDialog save_dialog;
  DownloadObserver on_download;
  // Told of every view made, before its first load.
  std::function<void(WebKitWebView* view)> on_view;
};

class WebViewFactory {
 public:
  // Event-loop thread only; `config` must outlive the factory, and the
  // factory every view it made.
  WebViewFactory(const AppConfig& config, WebViewParts parts);
  ~WebViewFactory();
  WebViewFactory(const WebViewFactory&) = delete;
  WebViewFactory& operator=(const WebViewFactory&) = delete;

  // Serves the local content in a first context, kept for the first view;
  // fails for content that cannot be served. Call once, before make().
  Status start();
  // Makes each window's navigation filter, then calls `ready` on the event
  // loop; a window whose filter cannot be made gets a stricter guard
  // instead (see guard_navigation), and a line on standard error says so.
  // Call once, after start() and before make().
  void make_filters(std::function<void()> ready);
  // A new view for `window`, floating as GTK widgets come.
  WebKitWebView* make(const WindowConfig& window);

 private:
  // The shared context with a reference for the caller.
  WebKitWebContext* context();
  // A context of its own, watched through context_; the caller holds it.
  WebKitWebContext* new_context();

  const AppConfig& config_;
  const WebViewParts parts_;
  const bool gpu_;                                           // a render node, looked for once
  WebKitWebContext* context_ = nullptr;                      // weak: the views hold it
  WebKitWebContext* first_ = nullptr;                        // strong, from start() until the first view takes over
  std::map<std::string, WebKitUserContentFilter*> filters_;  // strong, by window label
};

}  // namespace orvane::desktop::gtk
