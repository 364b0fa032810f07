// The web view's context menu keeps only the editing entries: first the
// trimming on menus made of WebKit's own entries, then right clicks in the
// real window on a virtual screen.
#include "desktop/gtk/context_menu.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "support/desktop_host.h"
#include "support/started_engine.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using test::wait_until;

// WebKit gives separators no action of their own, so this value marks them in the lists below.
// Both helpers translate it, which lets a whole menu be compared as one vector.
constexpr auto SEPARATOR = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// Builds a real menu in the given order. The caller owns the returned menu and has to unref it;
// the items belong to the menu.
WebKitContextMenu* menu_of(const std::vector<WebKitContextMenuAction>& entries) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (const auto action : entries)
    webkit_context_menu_append(menu, action == SEPARATOR ? webkit_context_menu_item_new_separator()
                                                         : webkit_context_menu_item_new_from_stock_action(action));
  return menu;
}

std::vector<WebKitContextMenuAction> entries_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> entries;
  // The list still belongs to the menu, so it is walked but not freed.
  for (GList* link = webkit_context_menu_get_items(menu); link != nullptr; link = link->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(link->data);
    entries.push_back(webkit_context_menu_item_is_separator(item) ? SEPARATOR
                                                                  : webkit_context_menu_item_get_stock_action(item));
  }
  return entries;
}

// The entries offered and those expected to remain, both in menu order, with separators counted as
// entries.
struct MenuCase {
  const char* name;
  std::vector<WebKitContextMenuAction> offered;
  std::vector<WebKitContextMenuAction> kept;
};

// The menus WebKit builds for what lies under the pointer, in its own order.
TEST(EditingEntries, AreAllThatStaysOfWhatWebKitOffers) {
  // GTK has to be initialised before menu items are made. This variant returns false when there is
  // no display, where gtk_init would end the whole test program.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  // Only cut, copy, paste and select all survive; relatives such as paste as plain text, delete or
  // copy link do not. A separator stays only between two kept entries, and a run of them shrinks
  // to one: in the last case separator, copy, two separators, reload, separator, select all,
  // separator becomes copy, separator, select all.
  const MenuCase cases[] = {
      MenuCase{
          "PageBackground",
          {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
           WEBKIT_CONTEXT_MENU_ACTION_RELOAD, SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
          {}},
      MenuCase{"TextField",
               {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
                WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_CUT,
                WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, WEBKIT_CONTEXT_MENU_ACTION_DELETE, SEPARATOR,
                WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, SEPARATOR,
                WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
               {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
      MenuCase{"SelectedText",
               {WEBKIT_CONTEXT_MENU_ACTION_COPY, SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
               {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
      MenuCase{"Link",
               {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
                SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
               {}},
      MenuCase{
          "Image",
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
           WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD},
          {}},
      MenuCase{"SeparatorsOnlyBetweenKeptEntries",
               {SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_COPY, SEPARATOR, SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
                SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, SEPARATOR},
               {WEBKIT_CONTEXT_MENU_ACTION_COPY, SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
  };
  for (const MenuCase& c : cases) {
    WebKitContextMenu* menu = menu_of(c.offered);
    // Trims the menu in place, so the same object is read back afterwards.
    desktop::gtk::keep_editing_entries(menu);
    EXPECT_EQ(entries_of(menu), c.kept) << c.name;
    g_object_unref(menu);
  }
}

// A right click in the window, as the user makes it.
class WindowContextMenu : public testing::Test {
 protected:
  // Right-clicks the middle of the window and gives the menu the host heard of.
  std::optional<std::string> right_click_menu() {
    // Counted before the click, so that the wait asks for one line more than there were. Otherwise
    // the second right click in a test could be answered by the line from the first.
    const auto before = host.lines_with("context_menu").size();
    const test::Rectangle bounds = x.bounds(window);
    // Button 3 is the right button in X11. The bounds are in the coordinates the click uses, hence
    // the window's own offset is added to half its size.
    x.click(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2, 3);
    return host.wait_for_line("context_menu", before + 1);
  }

  // Waits for the page first and then for a visible window, and stores the window's id on the way.
  // It has to succeed before right_click_menu, which reads that id.
  bool open_window() {
    return host.wait_for_line("loaded ") && wait_until([&] {
             const auto found = x.find_window(host.pid());
             return found && x.viewable(window = *found);
           });
  }

  // The order of these members matters: the engine and the X server exist before the host that
  // loads the page and opens a window, and they are destroyed after it.
  test::StartedEngine engine;
  test::XServer x;
  test::DesktopHost host{"http://127.0.0.1:9876/"};
  // Stays 0, which is no window in X11, until open_window finds the real one.
  unsigned long window = 0;
};

TEST_F(WindowContextMenu, OnThePageNothingOpensAndInATextFieldOnlyEditingEntries) {
  ASSERT_TRUE(open_window());
  // The page's background: a browser would offer Back, Forward, Stop and Reload.
  EXPECT_EQ(right_click_menu(), "context_menu");

  // The text area covers the whole window, so a click on the same middle point now lands in it.
  // The returned 1 confirms that the script ran to its end before the click.
  ASSERT_EQ(host.eval("const field = document.createElement('textarea');"
                      "field.style = 'position:fixed;inset:0;width:100%;height:100%';"
                      "field.value = 'some text'; document.body.append(field); field.focus(); return 1;"),
            "1");
  // The dash stands for the separator. These are the same entries, in the same order, as those the
  // TextField case above expects to keep.
  EXPECT_EQ(right_click_menu(), "context_menu cut copy paste - select_all");
}

}  // namespace
}  // namespace orvane
