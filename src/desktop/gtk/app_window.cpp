#include "desktop/gtk/app_window.h"

#include <utility>

namespace orvane::desktop::gtk {
namespace {

// GTK takes only UTF-8 titles; anything else is repaired rather than dropped.
std::string valid_utf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  char* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(repaired);
  g_free(repaired);
  return result;
}

// The loads WebKit shows no page for: superseded, handed elsewhere by policy or a plug-in.
bool shows_no_page(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

// Where the application gave no page of its own: the error's text, escaped.
std::string plain_error_page(const GError* error) {
  gchar* message = g_markup_escape_text(error->message, -1);
  std::string page = std::string("<!doctype html><html><head><meta charset=\"utf-8\"></head><body>") + message +
                     "</body></html>";
  g_free(message);
  return page;
}

// Ctrl+Q with no other modifier; Caps Lock and Num Lock do not count.
bool is_quit_key(const GdkEventKey& key) {
  const auto modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  return modifiers == GDK_CONTROL_MASK && gdk_keyval_to_lower(key.keyval) == GDK_KEY_q;
}

}  // namespace

AppWindow::AppWindow(const WindowConfig& config, ViewMaker make_view, GdkPixbuf* icon, WindowEventHandler on_event)
    : LabelledWindow(config.label, std::move(on_event)),
      make_view_(std::move(make_view)),
      failure_page_(config.failure_page),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      release_(
          window_, config.release_hidden_after_s, [this] { return let_page_go(); },
          [this](const std::string& address) { bring_page_back(address); }) {
  place(config, icon);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  // On the window, which hears keys before its web view: Ctrl+Q works even in a text field.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  put_view(make_view_());
  if (!config.url.empty()) webkit_web_view_load_uri(view_, config.url.c_str());
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void AppWindow::put_view(WebKitWebView* view) {
  view_ = view;
  failure_loading_ = failure_shown_ = false;
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

// The view goes, and with it the last hold on its web context: WebKit's web
// and network processes end.
std::string AppWindow::let_page_go() {
  const gchar* address = webkit_web_view_get_uri(view_);
  if (address == nullptr || *address == '\0') return {};  // nothing loaded, nothing to bring back
  std::string kept = address;
  gtk_widget_destroy(GTK_WIDGET(std::exchange(view_, nullptr)));
  return kept;
}

// A failure page stood at the address that failed: this asks for it again.
void AppWindow::bring_page_back(const std::string& address) {
  put_view(make_view_());
  gtk_widget_show(GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, address.c_str());
}

void AppWindow::place(const WindowConfig& config, GdkPixbuf* icon) {
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, valid_utf8(config.title).c_str());
  // With the system's decorations, the default size is the content area.
  gtk_window_set_default_size(window, config.width > 0 ? config.width : -1, config.height > 0 ? config.height : -1);
  if (config.min_width > 0 || config.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_decorated(window, TRUE);
  gtk_window_set_deletable(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  if (icon != nullptr) gtk_window_set_icon(window, icon);
}

Status AppWindow::act(const Action& action) {
  return carry_out([&] {
    action(GTK_WINDOW(window_), view_);
    return Status::success();
  });
}

Status AppWindow::show() {
  return act([](GtkWindow* window, WebKitWebView*) {
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_present(window);
  });
}

Status AppWindow::unminimize() {
  return act([](GtkWindow* window, WebKitWebView*) { gtk_window_deiconify(window); });
}

Status AppWindow::set_focus() {
  // Outside an input event the time is "now", which GDK turns into the
  // window's last user time on X11, so that the window manager lets it have the focus.
  return act(
      [](GtkWindow* window, WebKitWebView*) { gtk_window_present_with_time(window, gtk_get_current_event_time()); });
}

Status AppWindow::hide() {
  // Only the window goes out of sight: the web view keeps its page.
  return act([this](GtkWindow* window, WebKitWebView*) {
    if (reachable_ && !reachable_())
      gtk_window_iconify(window);
    else
      gtk_widget_hide(GTK_WIDGET(window));
  });
}

Status AppWindow::run_script(const std::string& script) {
  return act([&](GtkWindow*, WebKitWebView* view) {
    // A released page has nothing to run in; it loads afresh when the window shows.
    if (release_.released()) return;
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

Status AppWindow::retry_failed_load() {
  return act([this](GtkWindow*, WebKitWebView* view) {
    // A released page loads its address afresh when the window shows anyway.
    if (!(failure_shown_ || failure_loading_) || release_.released()) return;
    failure_loading_ = false;
    webkit_web_view_load_uri(view, failed_address_.c_str());
  });
}

Status AppWindow::show_failure_page() {
  return act([this](GtkWindow*, WebKitWebView* view) {
    // A released page loads its address afresh when the window shows, and fails then.
    if (!failure_page_ || release_.released()) return;
    const char* shown = webkit_web_view_get_uri(view);
    const std::string address = failure_shown_ || shown == nullptr ? failed_address_ : shown;
    if (address.empty()) return;
    failed_address_ = address;
    failure_loading_ = true;
    webkit_web_view_load_alternate_html(view, failure_page_().c_str(), address.c_str(), address.c_str());
  });
}

void AppWindow::close() {
  if (window_ != nullptr) gtk_widget_destroy(window_);
}

gboolean AppWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  const WindowEvent event = static_cast<AppWindow*>(self)->deliver(WindowEvent::Kind::close_requested);
  return event.close_vetoed();  // TRUE keeps the window
}

gboolean AppWindow::on_key_press(GtkWidget*, GdkEventKey* key, gpointer self) {
  if (!is_quit_key(*key)) return FALSE;
  static_cast<AppWindow*>(self)->deliver(WindowEvent::Kind::quit_requested);
  return TRUE;  // the page never sees the keystroke it would not expect to get
}

// WebKit's own error page is an about:blank document, where a script's
// location.reload() reloads nothing. Ours sits at the address that failed, so
// reloading it from the page asks for that address again, as the start-up
// watch expects when the Engine was not listening yet.
gboolean AppWindow::on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                   gpointer self) {
  if (shows_no_page(error)) return FALSE;
  auto& window = *static_cast<AppWindow*>(self);
  const std::string page = window.failure_page_ ? window.failure_page_() : plain_error_page(error);
  window.failed_address_ = failing_uri;
  window.failure_loading_ = true;
  webkit_web_view_load_alternate_html(view, page.c_str(), failing_uri, failing_uri);
  return TRUE;
}

// Whatever commits last is what shows: the failure page, or a page that answered.
void AppWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto& window = *static_cast<AppWindow*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) window.failure_shown_ = std::exchange(window.failure_loading_, false);
}

void AppWindow::on_destroy(GtkWidget*, gpointer self) {
  auto& window = *static_cast<AppWindow*>(self);
  window.release_.stop();
  window.window_ = nullptr;
  window.view_ = nullptr;
  window.deliver(WindowEvent::Kind::destroyed);
}

}  // namespace orvane::desktop::gtk
