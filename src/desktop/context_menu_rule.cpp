/*
 * One pass in menu order marks what stays, holding a separator back until a later editing entry
 * shows that it is needed.
 */
#include "desktop/context_menu_rule.h"

#include <cstddef>
#include <optional>

namespace orvane::desktop {

std::vector<bool> kept_context_menu_entries(const std::vector<ContextMenuEntry>& entries) {
  std::vector<bool> kept(entries.size(), false);
  bool any_kept = false;
  // The separator waiting to be kept if an editing entry follows it.
  std::optional<std::size_t> pending_separator;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == ContextMenuEntry::separator) {
      // The first separator of a gap wins: separator, cut, separator, other, separator, paste
      // keeps indexes 1, 2 and 5.
      if (any_kept && !pending_separator) pending_separator = i;
    } else if (entries[i] == ContextMenuEntry::editing) {
      if (pending_separator) kept[*pending_separator] = true;
      pending_separator.reset();
      kept[i] = any_kept = true;
    }
  }
  return kept;
}

}  // namespace orvane::desktop
