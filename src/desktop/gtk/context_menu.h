// The web view's context menu without a browser's entries: only editing stays.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace orvane::desktop::gtk {

// Told of each context menu as it is about to open, after the trimming; an
// empty one does not open.
using ContextMenuObserver = std::function<void(WebKitContextMenu* menu)>;

// Removes every entry of `menu` but cut, copy, paste and select all, and the
// separators that no longer separate anything.
void keep_editing_entries(WebKitContextMenu* menu);

// Trims every context menu of `view` with keep_editing_entries; one left empty
// does not open. `observer` may be empty.
void trim_context_menus(WebKitWebView* view, ContextMenuObserver observer);

}  // namespace orvane::desktop::gtk
