// A window of the GTK backend: a GtkWindow holding one web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "desktop/app_config.h"
#include "desktop/gtk/content_release.h"
#include "desktop/labelled_window.h"

namespace orvane::desktop::gtk {

class AppWindow final : public LabelledWindow {
 public:
  // A new web view for this window, floating as GTK widgets come.
  using ViewMaker = std::function<WebKitWebView*()>;

  // Builds the window around a view of `make_view`, shows it in front and
  // starts loading `config.url`. A long hide lets the view go with its
  // processes (ContentRelease); the show after it makes a new one at the same
  // address. Event-loop thread only; the object must stay where it is built,
  // as the window's signals point to it.
  AppWindow(const WindowConfig& config, ViewMaker make_view, GdkPixbuf* icon, WindowEventHandler on_event);

  Status show() override;
  Status unminimize() override;
  // As far as the window manager lets a window take the focus.
  Status set_focus() override;
  // Minimises instead where nothing could bring the window back (see hide_only_while).
  Status hide() override;
  // Does nothing while the page is let go: it loads afresh when the window shows.
  Status run_script(const std::string& script) override;
  Status retry_failed_load() override;
  Status show_failure_page() override;

  // Where nothing can bring a hidden window back (no tray icon is shown
  // anywhere), hiding minimises instead; `reachable` tells whether one is.
  void hide_only_while(std::function<bool()> reachable) { reachable_ = std::move(reachable); }

  // The web view; event-loop thread only, null while released and once the window is gone.
  WebKitWebView* web_view() const { return view_; }
  // Destroys the window for good; event-loop thread only.
  void close();

 private:
  bool is_open() const override { return window_ != nullptr; }
  using Action = std::function<void(GtkWindow* window, WebKitWebView* view)>;
  // Runs `action` on the event-loop thread while the window exists.
  Status act(const Action& action);
  void place(const WindowConfig& config, GdkPixbuf* icon);
  void put_view(WebKitWebView* view);
  std::string let_page_go();
  void bring_page_back(const std::string& address);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri, GError* error,
                                 gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  const ViewMaker make_view_;
  std::function<bool()> reachable_;
  const std::function<std::string()> failure_page_;
  std::string failed_address_;    // the address of the last failure page put up
  bool failure_loading_ = false;  // a failure page is on its way to the screen
  bool failure_shown_ = false;    // the page on screen is a failure page
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  ContentRelease release_;  // after the window it watches
};

}  // namespace orvane::desktop::gtk
