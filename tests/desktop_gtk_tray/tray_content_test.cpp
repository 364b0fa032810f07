// What the tray makes of its configuration before any bus is involved: labels
// for dbusmenu, and icons it cannot show.
#include <gtest/gtest.h>

#include "desktop/gtk/tray/icon_pixmap.h"
#include "desktop/gtk/tray/menu_layout.h"
#include "desktop/gtk/tray/notify_icon.h"

namespace orvane::desktop::gtk {
namespace {

// In a dbusmenu label a single underscore marks the access key and a doubled one shows as itself,
// so each underscore must come out doubled: two become four.
TEST(TrayContentTest, DbusmenuLabelsKeepTheirUnderscores) {
  const std::pair<const char*, const char*> cases[] = {
      {"显示主窗口", "显示主窗口"},
      {"start_service", "start__service"},
      {"__", "____"},
      {"", ""},
  };
  for (const auto& [label, expected] : cases) EXPECT_EQ(tray::dbusmenu_label(label), expected) << label;
}

TEST(TrayContentTest, IconsThatCannotBeShownAreNamed) {
  struct Case {
    int size;
    std::size_t bytes;
    bool usable;
  };
  // A usable icon has exactly size * size * 4 bytes: size 16 needs 1024, so 1023 fails. Size 0
  // passes with no bytes and fails with 4.
  const Case cases[] = {
      {0, 0, true},  {16, 16 * 16 * 4, true}, {16, 16 * 16 * 4 - 1, false}, {16, 0, false}, {-1, 0, false},
      {0, 4, false}, {4096, 0, false},
  };
  for (const auto& [size, bytes, usable] : cases) {
    const Icon icon{.size = size, .rgba = std::vector<std::uint8_t>(bytes)};
    EXPECT_EQ(tray::icon_problem(icon).empty(), usable) << size << " " << bytes;
  }
}

TEST(TrayContentTest, CreatingWithABadIconFailsWithTheCause) {
  TrayConfig config;
  // Ten bytes against 16 * 16 * 4 = 1024: create() has to refuse, and its error has to give the
  // size and both counts.
  config.icon = {.size = 16, .rgba = std::vector<std::uint8_t>(10)};
  const auto created = NotifyIcon::create(config, "Orvane", {});
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "tray icon of size 16 has 10 bytes of RGBA, expected 1024");
}

}  // namespace
}  // namespace orvane::desktop::gtk
