// Which entries of a web view's context menu stay. The page is an application,
// not a document: of a browser's menu only the editing entries (cut, copy,
// paste, select all) apply to it, on every desktop alike.
#pragma once

#include <vector>

namespace orvane::desktop {

// One entry of a context menu, as the trimming sees it; each backend maps its
// toolkit's entries onto these.
enum class ContextMenuEntry {
  editing,    // cut, copy, paste or select all
  separator,  // a line between groups of entries
  other,      // anything else: navigation, developer tools, links, images, spelling
};

// For each of `entries`, in menu order, whether it stays: every editing entry,
// and a separator only where it falls between two that stay (one per gap).
// None stays when no editing entry is offered.
std::vector<bool> kept_context_menu_entries(const std::vector<ContextMenuEntry>& entries);

}  // namespace orvane::desktop
