#include "desktop/gtk/download_guard.h"

#include <memory>
#include <utility>

#include "desktop/download_name.h"

namespace orvane::desktop::gtk {
namespace {

constexpr const char* GUARD_KEY = "orvane-download-guard";
constexpr const char* WATCHED_KEY = "orvane-downloads-watched";

struct DownloadGuard {
  NavigationRule rule;
  SaveDialog ask;
  DownloadObserver observer;
};

// Held by the view, and by each of its downloads, which may outlive it.
using SharedGuard = std::shared_ptr<const DownloadGuard>;

void forget_guard(gpointer data) { delete static_cast<SharedGuard*>(data); }

const SharedGuard* guard_of(GObject* object) {
  return static_cast<const SharedGuard*>(g_object_get_data(object, GUARD_KEY));
}

std::string request_address(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  return uri != nullptr ? uri : "";
}

// Where the response came from, after any redirect; the request's address before it arrives.
std::string response_address(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  const char* uri = response != nullptr ? webkit_uri_response_get_uri(response) : nullptr;
  return uri != nullptr ? uri : request_address(download);
}

GtkWindow* window_of(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWidget* top = view != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  return top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Puts the user's answer into effect; the download is held for it until then.
SaveAnswer carry_out(WebKitDownload* download) {
  g_object_ref(download);
  return [download](std::optional<std::string> path) {
    if (path) {
      // The dialog asked before a file there was replaced.
      webkit_download_set_allow_overwrite(download, TRUE);
      webkit_download_set_destination(download, path->c_str());
    } else {
      webkit_download_cancel(download);
    }
    g_object_unref(download);
  };
}

// The destination is the user's to choose: without a handler that says so,
// WebKit would write the file at once into the Downloads folder.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const SharedGuard& guard = *guard_of(G_OBJECT(download));
  if (!guard->rule.is_own(response_address(download))) {
    webkit_download_cancel(download);
    return TRUE;
  }
  guard->ask(window_of(download), {downloads_folder(), safe_download_name(suggested != nullptr ? suggested : "")},
             carry_out(download));
  return TRUE;
}

void on_finished(WebKitDownload* download, gpointer) {
  const char* destination = webkit_download_get_destination(download);
  if (const auto& guard = *guard_of(G_OBJECT(download)); guard->observer)
    guard->observer(request_address(download), destination != nullptr ? destination : "");
}

void on_failed(WebKitDownload* download, GError*, gpointer) {
  if (const auto& guard = *guard_of(G_OBJECT(download)); guard->observer)
    guard->observer(request_address(download), "");
}

// Every download of the context comes here; the view it came from says how it goes.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const SharedGuard* guard = view != nullptr ? guard_of(G_OBJECT(view)) : nullptr;
  if (guard == nullptr) return webkit_download_cancel(download);  // no window of ours asked for it
  g_object_set_data_full(G_OBJECT(download), GUARD_KEY, new SharedGuard(*guard), forget_guard);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  if (!(*guard)->rule.is_own(request_address(download))) webkit_download_cancel(download);
}

// Once per context: the views that share one share its downloads' signal.
void watch_context(WebKitWebContext* context) {
  if (g_object_get_data(G_OBJECT(context), WATCHED_KEY) != nullptr) return;
  g_object_set_data(G_OBJECT(context), WATCHED_KEY, GINT_TO_POINTER(1));
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace

void guard_downloads(WebKitWebView* view, NavigationRule rule, SaveDialog ask, DownloadObserver observer) {
  auto guard =
      std::make_shared<const DownloadGuard>(DownloadGuard{std::move(rule), std::move(ask), std::move(observer)});
  g_object_set_data_full(G_OBJECT(view), GUARD_KEY, new SharedGuard(std::move(guard)), forget_guard);
  watch_context(webkit_web_view_get_context(view));
}

}  // namespace orvane::desktop::gtk
