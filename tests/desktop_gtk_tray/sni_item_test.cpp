// The tray as a StatusNotifierItem: registration with the watcher, the item's
// properties, tooltip changes and the clicks hosts report.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "desktop_gtk_tray/tray_fixture.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane::test {
namespace {

using SniItemTest = TrayTest;

// Gives a marker text for a missing or wrongly typed value. An empty string would not do, since
// "IconName" is expected to be empty and an absent property would then pass.
std::string string_of(const Variant& value) {
  return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) ? g_variant_get_string(value.get(), nullptr)
                                                                           : "<not a string>";
}

// The tooltip is (icon name, pixmaps, title, text), so the title is child 2. The type is checked
// first because the extraction below depends on it.
std::string tooltip_title(const Variant& tooltip) {
  if (!tooltip || !g_variant_is_of_type(tooltip.get(), G_VARIANT_TYPE("(sa(iiay)ss)"))) return "<no tooltip>";
  const gchar* title = nullptr;
  // &s lends a pointer into the tooltip; the return copies it into a string.
  g_variant_get_child(tooltip.get(), 2, "&s", &title);
  return title;
}

TEST_F(SniItemTest, RegistersWhenAWatcherAppearsAndAgainWhenItReturns) {
  // No watcher yet is no failure: the item waits for one.
  ASSERT_TRUE(start_host());
  // The item's own bus name shows that the host is up although there is nobody to register with.
  EXPECT_TRUE(wait_for_name(item_name(), true));
  ASSERT_TRUE(watcher_.start());
  EXPECT_EQ(watcher_.wait_for_registrations(1), std::vector<std::string>{item_name()});
  EXPECT_TRUE(host_->wait_for_line("presence sni"));

  ASSERT_TRUE(watcher_.stop());
  EXPECT_TRUE(host_->wait_for_line("presence hidden"));
  ASSERT_TRUE(watcher_.start());
  // One registration is expected again after the restart, not two. The host's output, in contrast,
  // runs on, so the next wait asks for the second "presence sni" line.
  EXPECT_EQ(watcher_.wait_for_registrations(1), std::vector<std::string>{item_name()});
  EXPECT_TRUE(host_->wait_for_line("presence sni", 2));
}

// A watcher that owns its name before it exports its object refuses the first
// registration: the item registers again once the watcher tells of a host, or
// by itself soon after the refusal when the watcher tells nothing.
TEST_F(SniItemTest, AWatcherThatRefusesTheFirstRegistrationGetsAnother) {
  struct Case {
    const char* name;
    bool host;
  };
  // The first case gets its second registration with a host present; the second has nothing but
  // the item's own retry to rely on.
  for (const Case& c : {Case{"exported, then telling of its host", true}, Case{"exported without a word", false}}) {
    ASSERT_TRUE(start_host()) << c.name;
    // The second argument keeps the object unexported: the name is on the bus, but a registration
    // call finds nothing to answer it.
    ASSERT_TRUE(watcher_.start(c.host, false)) << c.name;
    ASSERT_EQ(watcher_.wait_for_registrations(1), std::vector<std::string>{item_name()}) << c.name << "\n"
                                                                                         << transcript();
    // The attempt is counted by wait_for_registrations, but registered_items stays empty until one
    // is accepted.
    EXPECT_TRUE(watcher_.registered_items().empty()) << c.name << ": the refusal was no registration";
    ASSERT_TRUE(watcher_.export_object()) << c.name;
    EXPECT_TRUE(wait_until([&] { return watcher_.registered_items() == std::vector<std::string>{item_name()}; }))
        << c.name << "\n"
        << transcript();
    // Told only after the registration has been seen, so that this announcement cannot be what
    // caused it. The icon still needs a host to count as shown.
    if (!c.host) {
      ASSERT_TRUE(watcher_.set_host(true)) << c.name;
    }
    EXPECT_TRUE(host_->wait_for_line("presence sni")) << c.name << "\n" << transcript();
    // The next round needs a new host process, whose output starts empty; otherwise this round's
    // "presence sni" would satisfy its wait.
    host_.reset();
    ASSERT_TRUE(watcher_.stop()) << c.name;
  }
}

TEST_F(SniItemTest, WatcherWithoutHostLeavesTheItemUnshown) {
  ASSERT_TRUE(watcher_.start(false));
  ASSERT_TRUE(start_host());
  EXPECT_EQ(watcher_.wait_for_registrations(1), std::vector<std::string>{item_name()});
  // Registration alone is not enough to be shown: presence follows whether the watcher has a host.
  EXPECT_EQ(host_command("presence", "presence "), "presence hidden");
  ASSERT_TRUE(watcher_.set_host(true));
  EXPECT_TRUE(host_->wait_for_line("presence sni"));
  ASSERT_TRUE(watcher_.set_host(false));
  // The second such line, because the answer to the presence request above was the first.
  EXPECT_TRUE(host_->wait_for_line("presence hidden", 2));
}

TEST_F(SniItemTest, PropertiesDescribeTheShellsIcon) {
  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(start_host());
  // "IconName" is empty because the host was started without an icon name.
  const std::pair<const char*, const char*> strings[] = {
      {"Category", "ApplicationStatus"},
      {"Id", "orvane-main-tray"},
      {"Title", "Orvane"},
      {"Status", "Active"},
      {"IconName", ""},
  };
  for (const auto& [name, expected] : strings) EXPECT_EQ(string_of(item_property(name)), expected) << name;
  const Variant menu = item_property("Menu");
  // The type is checked before each getter, since a GVariant getter must not be called on another
  // type.
  ASSERT_TRUE(menu && g_variant_is_of_type(menu.get(), G_VARIANT_TYPE_OBJECT_PATH));
  EXPECT_STREQ(g_variant_get_string(menu.get(), nullptr), "/MenuBar");
  const Variant item_is_menu = item_property("ItemIsMenu");
  ASSERT_TRUE(item_is_menu && g_variant_is_of_type(item_is_menu.get(), G_VARIANT_TYPE_BOOLEAN));
  EXPECT_FALSE(g_variant_get_boolean(item_is_menu.get()));
  const Variant window_id = item_property("WindowId");
  ASSERT_TRUE(window_id && g_variant_is_of_type(window_id.get(), G_VARIANT_TYPE_INT32));
  EXPECT_EQ(g_variant_get_int32(window_id.get()), 0);
  EXPECT_EQ(tooltip_title(item_property("ToolTip")), "Orvane 星禾引擎");
}

TEST_F(SniItemTest, IconPixmapIsArgbInNetworkByteOrder) {
  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(start_host());
  const Variant pixmaps = item_property("IconPixmap");
  ASSERT_TRUE(pixmaps && g_variant_is_of_type(pixmaps.get(), G_VARIANT_TYPE("a(iiay)")));
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1u);
  gint32 width = 0, height = 0;
  GVariant* bytes = nullptr;
  // @ay gives a new reference to the byte array, released at the end. The data pointer taken from
  // it is only lent, so the comparison has to come before that.
  g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &width, &height, &bytes);
  gsize size = 0;
  const auto* data = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &size, 1));
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 16);
  ASSERT_EQ(size, 16u * 16u * 4u);
  // The host's pixel (x, y) is RGBA (x, y, 0xAB, 0xCD); rows come first.
  const std::size_t offset = (9 * 16 + 5) * 4;
  // Pixel (5, 9) starts at byte (9 * 16 + 5) * 4 = 596. Its RGBA 05 09 AB CD must arrive with
  // alpha moved to the front: CD 05 09 AB.
  EXPECT_EQ(std::vector<guint8>(data + offset, data + offset + 4), (std::vector<guint8>{0xCD, 5, 9, 0xAB}));
  g_variant_unref(bytes);
}

// Each pixmap's size, and whether its corner is clear and its middle opaque
// (a picture rather than an empty or solid square).
struct PixmapShape {
  int width;
  int height;
  bool bytes_fit;
  bool corner_clear;
  bool middle_opaque;
  // Lets whole lists of shapes be compared at once, order and count included.
  bool operator==(const PixmapShape&) const = default;
};

// Reduces each pixmap to what the tests compare. A missing property gives an empty list, which
// then fails the comparison instead of crashing.
std::vector<PixmapShape> shapes_of(const Variant& pixmaps) {
  std::vector<PixmapShape> shapes;
  for (gsize i = 0; pixmaps && i < g_variant_n_children(pixmaps.get()); ++i) {
    gint32 width = 0, height = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmaps.get(), i, "(ii@ay)", &width, &height, &bytes);
    gsize size = 0;
    const auto* argb = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &size, 1));
    // The data must be exactly four bytes a pixel; a 16 by 16 pixmap has 1024.
    const bool fit = width > 0 && size == static_cast<gsize>(width) * static_cast<gsize>(height) * 4;
    // Byte offset of the centre pixel: for 16 by 16 it is (8 * 16 + 8) * 4 = 544.
    const std::size_t middle = (static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) + width / 2) * 4;
    // Alpha is the first byte of an ARGB pixel, so no offset is added to reach it. `fit` is tested
    // first, so data whose length disagrees with its size is not read.
    shapes.push_back({width, height, fit, fit && argb[0] == 0, fit && argb[middle] == 0xFF});
    g_variant_unref(bytes);
  }
  return shapes;
}

TEST_F(SniItemTest, ASvgIconIsOfferedAtThePanelSizes) {
  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(start_host({"--scalable", ORVANE_SOURCE_DIR "/resources/icons/orvane.svg"}));
  std::vector<PixmapShape> expected;
  // Smallest first; the order is part of the comparison.
  for (const int size : {16, 22, 24, 32, 48, 64}) expected.push_back({size, size, true, true, true});
  EXPECT_EQ(shapes_of(item_property("IconPixmap")), expected);
}

TEST_F(SniItemTest, AnSvgThatCannotBeDrawnLeavesTheBitmap) {
  ASSERT_TRUE(watcher_.start());
  const TempDir dir;
  const auto broken = dir.path() / "broken.svg";
  // The tag is never closed, so this is not well-formed XML. The temporary stream closes at the
  // end of the statement, which puts the text on disk before the host starts.
  std::ofstream(broken) << "<svg xmlns=\"http://www.w3.org/2000/svg\"";
  ASSERT_TRUE(start_host({"--scalable", broken.string()}));
  const auto shapes = shapes_of(item_property("IconPixmap"));
  // A single 16 pixel entry is the host's own bitmap; none of the drawn panel sizes is offered.
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].width, 16);
  EXPECT_TRUE(shapes[0].bytes_fit);
}

// The icon name goes to panels only where the installed theme can give them the icon.
TEST_F(SniItemTest, TheIconNameIsOfferedOnlyWhereTheThemeHasIt) {
  ASSERT_TRUE(watcher_.start());
  const TempDir data;
  // Where the installed packages put the icon: the fallback theme every icon theme falls back to.
  const auto hicolor = data.path() / "icons" / "hicolor";
  std::filesystem::create_directories(hicolor / "32x32" / "apps");
  std::filesystem::copy_file(ORVANE_SOURCE_DIR "/resources/icons/orvane-32.png",
                             hicolor / "32x32" / "apps" / "orvane.png");
  // The index tells the theme lookup which directories to search and what size they hold; the
  // copied PNG is found through it.
  std::ofstream(hicolor / "index.theme")
      << "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n";
  const std::string themes = "XDG_DATA_DIRS=" + data.path().string();
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* expected;
  };
  // The name is offered only in the first case. The second has the theme but not that icon, the
  // third the right name but a data directory that does not exist.
  for (const Case& c : {Case{"orvane", {themes}, "orvane"}, Case{"orvane-nowhere", {themes}, ""},
                        Case{"orvane", {"XDG_DATA_DIRS=" + (data.path() / "none").string()}, ""}}) {
    ASSERT_TRUE(start_host({"--icon-name", c.name}, c.env)) << transcript();
    EXPECT_EQ(string_of(item_property("IconName")), c.expected) << c.name << " with " << c.env.front();
    // Ends this host so that the next round's starts with its own environment.
    host_.reset();
  }
}

TEST_F(SniItemTest, TooltipChangeIsAnnouncedAndReadBack) {
  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(start_host());
  // Subscribed before the first change, so that no signal is missed.
  SignalCounter new_tooltip(item_name(), ITEM_PATH, ITEM_INTERFACE, "NewToolTip");
  const std::string running = "Orvane 星禾引擎 · 服务运行中";
  // Counted in bytes, not characters: 19 for the name, 4 for the spaced dot and 15 for the five
  // characters after it.
  ASSERT_EQ(running.size(), 38u);
  // The second text is the one the host started with, so going back to it must be announced as
  // well.
  for (const std::string& text : {running, std::string("Orvane 星禾引擎")}) {
    // Waiting for zero signals returns the count so far.
    const int before = new_tooltip.wait_for(0);
    ASSERT_TRUE(host_command("tooltip " + text, "tooltip-set"));
    // Compared for equality, so a change announced twice would fail if both signals had arrived.
    EXPECT_EQ(new_tooltip.wait_for(before + 1), before + 1) << text;
    EXPECT_EQ(tooltip_title(item_property("ToolTip")), text);
  }
}

TEST_F(SniItemTest, ActivationsArriveAsClicks) {
  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(start_host());
  const std::pair<const char*, const char*> cases[] = {
      {"Activate", "event click left up"},
      {"SecondaryActivate", "event click middle up"},
  };
  for (const auto& [method, expected] : cases) {
    // Counted per expected text, so each method has to add a line of its own kind.
    const auto before = host_->lines_with(expected).size();
    EXPECT_TRUE(call_item(method, g_variant_new("(ii)", 10, 20)).error_name.empty()) << method;
    EXPECT_EQ(host_->wait_for_line(expected, before + 1), expected) << method;
  }
}

TEST_F(SniItemTest, ContextMenuAndScrollDeliverNothing) {
  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(start_host());
  // Both calls must succeed; they are accepted and then ignored, not refused.
  EXPECT_TRUE(call_item("ContextMenu", g_variant_new("(ii)", 1, 2)).error_name.empty());
  EXPECT_TRUE(call_item("Scroll", g_variant_new("(is)", 120, "vertical")).error_name.empty());
  // Calls are handled in order: once this click shows, the ones before had their turn.
  ASSERT_TRUE(call_item("Activate", g_variant_new("(ii)", 0, 0)).error_name.empty());
  ASSERT_TRUE(host_->wait_for_line("event "));
  // The Activate click is the only event, so neither the menu request nor the scroll left a line
  // before it.
  EXPECT_EQ(host_->lines_with("event "), std::vector<std::string>{"event click left up"});
}

}  // namespace
}  // namespace orvane::test
