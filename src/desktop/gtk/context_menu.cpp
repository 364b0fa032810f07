/*
 * A handler on the view's "context-menu" signal trims the menu before it opens. entries_to_remove
 * translates WebKit's items for the shared rule and maps the answer back by index;
 * keep_editing_entries then removes what was dropped. The observer sees the trimmed menu, and the
 * handler's result decides whether it opens.
 */
#include "desktop/gtk/context_menu.h"

#include <cstddef>
#include <vector>

#include "desktop/context_menu_rule.h"

namespace orvane::desktop::gtk {
namespace {

// WebKit's own entries as the shared rule sees them.
ContextMenuEntry entry_of(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return ContextMenuEntry::separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return ContextMenuEntry::editing;
    // Entries are kept by listing, so an action not named above is dropped, including one that
    // WebKit adds later.
    default:
      return ContextMenuEntry::other;
  }
}

// The entries the shared rule drops.
std::vector<WebKitContextMenuItem*> entries_to_remove(WebKitContextMenu* menu) {
  // `items` and `entries` grow in step, so that kept[i] speaks of items[i].
  std::vector<WebKitContextMenuItem*> items;
  std::vector<ContextMenuEntry> entries;
  for (GList* link = webkit_context_menu_get_items(menu); link != nullptr; link = link->next) {
    items.push_back(static_cast<WebKitContextMenuItem*>(link->data));
    entries.push_back(entry_of(items.back()));
  }
  const std::vector<bool> kept = kept_context_menu_entries(entries);
  std::vector<WebKitContextMenuItem*> removed;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!kept[i]) removed.push_back(items[i]);
  return removed;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
  keep_editing_entries(menu);
  const auto& observer = *static_cast<ContextMenuObserver*>(data);
  // An empty std::function would throw when called.
  if (observer) observer(menu);
  return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: nothing opens
}

void delete_observer(gpointer data, GClosure*) { delete static_cast<ContextMenuObserver*>(data); }

}  // namespace

// The items to remove are collected before the first removal, because removing one changes the
// list that the collecting loop walks.
void keep_editing_entries(WebKitContextMenu* menu) {
  for (WebKitContextMenuItem* item : entries_to_remove(menu)) webkit_context_menu_remove(menu, item);
}

void trim_context_menus(WebKitWebView* view, ContextMenuObserver observer) {
  // The signal outlives this call, so the observer moves to the heap; GLib calls delete_observer
  // once the handler is disconnected or the view is gone.
  g_signal_connect_data(view, "context-menu", G_CALLBACK(on_context_menu), new ContextMenuObserver(std::move(observer)),
                        delete_observer, GConnectFlags{});
}

}  // namespace orvane::desktop::gtk
