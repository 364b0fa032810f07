#include "desktop/gtk/content_release.h"

#include <utility>

namespace orvane::desktop::gtk {

ContentRelease::ContentRelease(GtkWidget* window, int after_s, LetGo let_go, BringBack bring_back)
    : window_(window), after_s_(after_s), let_go_(std::move(let_go)), bring_back_(std::move(bring_back)) {
  if (after_s_ <= 0) return;
  g_signal_connect(window_, "hide", G_CALLBACK(on_hide), this);
  g_signal_connect(window_, "show", G_CALLBACK(on_show), this);
}

ContentRelease::~ContentRelease() { stop(); }

void ContentRelease::stop() {
  cancel_timer();
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
  window_ = nullptr;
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
  release.bring_back_(std::exchange(release.address_, {}));
}

gboolean ContentRelease::on_due(gpointer self) {
  auto& release = *static_cast<ContentRelease*>(self);
  release.timer_ = 0;
  release.address_ = release.let_go_();
  return G_SOURCE_REMOVE;
}

}  // namespace orvane::desktop::gtk
