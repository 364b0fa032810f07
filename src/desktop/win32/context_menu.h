// The web view's context menu without a browser's entries: only editing stays,
// by the rule the GTK desktop follows too (desktop/context_menu_rule.h).
#pragma once

#include <string_view>

#include "desktop/context_menu_rule.h"
#include "desktop/win32/com/webview2.h"

namespace orvane::desktop::win32 {

// The entry the runtime names `name` (its unlocalized name, such as "copy"),
// of kind `kind` (COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND), as the rule sees it.
ContextMenuEntry context_menu_entry(std::wstring_view name, int kind);

// Removes every entry of `items` but cut, copy, paste and select all, and the
// separators that no longer separate anything; true when none is left. A menu
// the runtime does not let us read is left as it is (false).
bool keep_editing_entries(webview2::ICoreWebView2ContextMenuItemCollection* items);

// Trims the menu the runtime is about to show; one left empty does not open.
void trim_context_menu(webview2::ICoreWebView2ContextMenuRequestedEventArgs* args);

}  // namespace orvane::desktop::win32
