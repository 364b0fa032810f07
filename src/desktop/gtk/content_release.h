// Lets a window's web content go once the window has stayed hidden for a
// while, so that its processes end, and brings the page back on show.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace orvane::desktop::gtk {

class ContentRelease {
 public:
  // Gives up the window's page; says where it was, or "" when nothing was loaded (then nothing is let go).
  using LetGo = std::function<std::string()>;
  // Loads the page again at the address it had.
  using BringBack = std::function<void(const std::string& address)>;

  // Watches `window` hide and show; `after_s` 0 never releases. Event-loop
  // thread only; the object must stay where it is built.
  ContentRelease(GtkWidget* window, int after_s, LetGo let_go, BringBack bring_back);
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

  GtkWidget* window_;
  const int after_s_;
  const LetGo let_go_;
  const BringBack bring_back_;
  guint timer_ = 0;
  std::string address_;  // where the released page was
};

}  // namespace orvane::desktop::gtk
