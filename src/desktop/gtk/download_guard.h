// A web view's downloads: none is written before the user has said where,
// and only the window's own origin may start one.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "desktop/gtk/save_dialog.h"
#include "desktop/navigation_rule.h"

namespace orvane::desktop::gtk {

// Told of each download's end: its address, and the file it was saved to
// (empty when it was refused, cancelled or failed). For test programs.
using DownloadObserver = std::function<void(const std::string& address, const std::string& saved_to)>;

// Holds every download of `view` until `ask` has the user's answer, the
// dialog starting in the Downloads folder with the suggested name made safe
// (safe_download_name): a chosen path gets the file, replacing one there the
// user agreed to replace, and a cancel cancels the download, so nothing is
// written. A download whose address, before or after its redirects, is not
// the window's own by `rule` is cancelled before anything is asked. Call
// before the view's first load.
void guard_downloads(WebKitWebView* view, NavigationRule rule, SaveDialog ask, DownloadObserver observer);

}  // namespace orvane::desktop::gtk
