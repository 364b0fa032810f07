#include "desktop/gtk/context_menu.h"

#include <vector>

namespace orvane::desktop::gtk {
namespace {

// The page is an application, not a document: no navigation (it would leave
// the application's own page), no developer tools, no link or media handling.
bool is_editing_entry(WebKitContextMenuItem* item) {
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return true;
    default:
      return false;
  }
}

// The entries to drop: the others, then separators at either end or next to another one.
std::vector<WebKitContextMenuItem*> entries_to_remove(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> kept, removed;
  for (GList* link = webkit_context_menu_get_items(menu); link != nullptr; link = link->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(link->data);
    const bool separator = webkit_context_menu_item_is_separator(item);
    const bool after_separator = kept.empty() || webkit_context_menu_item_is_separator(kept.back());
    if ((separator && !after_separator) || (!separator && is_editing_entry(item)))
      kept.push_back(item);
    else
      removed.push_back(item);
  }
  if (!kept.empty() && webkit_context_menu_item_is_separator(kept.back())) removed.push_back(kept.back());
  return removed;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
  keep_editing_entries(menu);
  const auto& observer = *static_cast<ContextMenuObserver*>(data);
  if (observer) observer(menu);
  return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: nothing opens
}

void delete_observer(gpointer data, GClosure*) { delete static_cast<ContextMenuObserver*>(data); }

}  // namespace

void keep_editing_entries(WebKitContextMenu* menu) {
  for (WebKitContextMenuItem* item : entries_to_remove(menu)) webkit_context_menu_remove(menu, item);
}

void trim_context_menus(WebKitWebView* view, ContextMenuObserver observer) {
  g_signal_connect_data(view, "context-menu", G_CALLBACK(on_context_menu), new ContextMenuObserver(std::move(observer)),
                        delete_observer, GConnectFlags{});
}

}  // namespace orvane::desktop::gtk
