// The context menu's trimming, on the menus the web views offer for what lies
// under the pointer (the GTK and WebView2 tests play the same menus with their
// toolkits' own entries).
#include "desktop/context_menu_rule.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orvane::desktop {
namespace {

// One letter an entry: e editing, - separator, o other.
std::vector<ContextMenuEntry> menu(const std::string& letters) {
  std::vector<ContextMenuEntry> entries;
  for (const char letter : letters)
    entries.push_back(letter == 'e'   ? ContextMenuEntry::editing
                      : letter == '-' ? ContextMenuEntry::separator
                                      : ContextMenuEntry::other);
  return entries;
}

// The letters of the entries that stay.
std::string kept_of(const std::string& letters) {
  const std::vector<bool> kept = kept_context_menu_entries(menu(letters));
  std::string result;
  for (std::size_t i = 0; i < letters.size(); ++i)
    if (kept.at(i)) result += letters[i];
  return result;
}

TEST(ContextMenuRule, OnlyEditingEntriesStayWithSeparatorsOnlyBetweenThem) {
  struct Case {
    const char* name;
    const char* offered;
    const char* kept;
  };
  const Case cases[] = {
      {"page background: back, forward, stop, reload, -, inspect", "oooo-o", ""},
      {"text field: spelling, editing, emoji, inspect", "o-oo-eeeoo-e-o-o", "eee-e"},
      {"selected text: copy, -, inspect", "e-o", "e"},
      {"link", "oooo-o", ""},
      {"image", "oooo", ""},
      {"separators only between kept entries", "-e--o-e-", "e-e"},
      {"an entry dropped between two separators leaves one", "e-o-e", "e-e"},
      {"nothing offered", "", ""},
      {"separators alone", "---", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kept_of(c.offered), c.kept) << c.name;
}

TEST(ContextMenuRule, TheFirstSeparatorOfAGapIsTheOneThatStays) {
  EXPECT_EQ(kept_context_menu_entries(menu("e--e")), (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(kept_context_menu_entries(menu("eo-oe")), (std::vector<bool>{true, false, true, false, true}));
}

}  // namespace
}  // namespace orvane::desktop
