// Lets a window's web content go once the window has stayed hidden for a
// while, so that its web process ends, and loads the page again on show.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace orvane::desktop::gtk {

class ContentRelease {
 public:
  // Watches `window` hide and show for `view`; `after_s` 0 never releases.
  // Event-loop thread only; the object must stay where it is built.
  ContentRelease(GtkWidget* window, WebKitWebView* view, int after_s);
  ~ContentRelease();
  ContentRelease(const ContentRelease&) = delete;
  ContentRelease& operator=(const ContentRelease&) = delete;

  // True while the content is let go: there is no page to run scripts in.
  bool released() const { return !address_.empty(); }
  // Stops watching for good; the window is being destroyed.
  void stop();

 private:
  static void on_hide(GtkWidget* window, gpointer self);
  static void on_show(GtkWidget* window, gpointer self);
  static gboolean on_due(gpointer self);
  void cancel_timer();
  void release();

  GtkWidget* window_;
  WebKitWebView* view_;
  const int after_s_;
  guint timer_ = 0;
  std::string address_;  // where the released page was
};

}  // namespace orvane::desktop::gtk
