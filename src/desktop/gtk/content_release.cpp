#include "desktop/gtk/content_release.h"

namespace orvane::desktop::gtk {

ContentRelease::ContentRelease(GtkWidget* window, WebKitWebView* view, int after_s)
    : window_(window), view_(view), after_s_(after_s) {
  if (after_s_ <= 0) return;
  g_signal_connect(window_, "hide", G_CALLBACK(on_hide), this);
  g_signal_connect(window_, "show", G_CALLBACK(on_show), this);
}

ContentRelease::~ContentRelease() { stop(); }

void ContentRelease::stop() {
  cancel_timer();
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
  window_ = nullptr;
  view_ = nullptr;
}

void ContentRelease::cancel_timer() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

void ContentRelease::on_hide(GtkWidget*, gpointer self) {
  auto& release = *static_cast<ContentRelease*>(self);
  release.cancel_timer();
  // Whole seconds are enough here, and let GLib wake us together with its other second timers.
  release.timer_ = g_timeout_add_seconds(static_cast<guint>(release.after_s_), on_due, self);
}

void ContentRelease::on_show(GtkWidget*, gpointer self) {
  auto& release = *static_cast<ContentRelease*>(self);
  release.cancel_timer();
  if (!release.released()) return;  // a short hide: the page is still there as it was
  const std::string address = std::move(release.address_);
  release.address_.clear();
  webkit_web_view_load_uri(release.view_, address.c_str());
}

gboolean ContentRelease::on_due(gpointer self) {
  auto& release = *static_cast<ContentRelease*>(self);
  release.timer_ = 0;
  release.release();
  return G_SOURCE_REMOVE;
}

void ContentRelease::release() {
  const gchar* address = webkit_web_view_get_uri(view_);
  if (address == nullptr || *address == '\0') return;  // nothing loaded, nothing to bring back
  address_ = address;
  // The view, its user content (the page bridge) and its signal handlers (the
  // navigation guard) stay; only the process that renders the page ends. The
  // next load starts a new one with the same user content.
  webkit_web_view_terminate_web_process(view_);
}

}  // namespace orvane::desktop::gtk
