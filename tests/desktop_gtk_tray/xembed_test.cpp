// The XEmbed fallback: an X11 system tray gets the icon while no
// StatusNotifierItem host shows it, and never both at once.
#include "desktop_gtk_tray/tray_fixture.h"

namespace orvane::test {
namespace {

using XembedTest = TrayTest;

TEST_F(XembedTest, DocksIntoATrayStartedBeforeTheIcon) {
  ASSERT_TRUE(start_x_tray());
  ASSERT_TRUE(start_host());
  EXPECT_TRUE(x_tray_->wait_for_line("docked "));
  EXPECT_TRUE(host_->wait_for_line("presence xembed"));
  EXPECT_EQ(docked_count(), 1);
}

TEST_F(XembedTest, DocksIntoATrayStartedAfterTheIcon) {
  ASSERT_TRUE(start_host());
  EXPECT_EQ(host_command("presence", "presence "), "presence hidden");
  ASSERT_TRUE(start_x_tray());
  EXPECT_TRUE(x_tray_->wait_for_line("docked "));
  EXPECT_TRUE(host_->wait_for_line("presence xembed"));
}

TEST_F(XembedTest, TrayLeavingAndReturningIsFollowed) {
  ASSERT_TRUE(start_x_tray());
  ASSERT_TRUE(start_host());
  ASSERT_TRUE(host_->wait_for_line("presence xembed"));
  x_tray_.reset();
  EXPECT_TRUE(host_->wait_for_line("presence hidden")) << transcript();
  ASSERT_TRUE(start_x_tray());
  EXPECT_TRUE(x_tray_->wait_for_line("docked ")) << transcript();
  EXPECT_TRUE(host_->wait_for_line("presence xembed", 2)) << transcript();
}

TEST_F(XembedTest, StatusNotifierHostTakesPrecedenceAndHandsBack) {
  ASSERT_TRUE(start_x_tray());
  ASSERT_TRUE(watcher_.start(true));
  ASSERT_TRUE(start_host());
  ASSERT_TRUE(host_->wait_for_line("presence sni"));
  EXPECT_EQ(docked_count(), 0);

  ASSERT_TRUE(watcher_.set_host(false));
  const auto docked = x_tray_->wait_for_line("docked ");
  ASSERT_TRUE(docked);
  EXPECT_TRUE(host_->wait_for_line("presence xembed"));

  ASSERT_TRUE(watcher_.set_host(true));
  EXPECT_TRUE(x_tray_->wait_for_line("un" + *docked));
  EXPECT_TRUE(host_->wait_for_line("presence sni", 2));
  EXPECT_EQ(docked_count(), 0);
  // Only the changes above, in this order: the icon was never in both places,
  // and the X tray saw one icon come and go.
  EXPECT_EQ(host_->lines_with("presence "),
            (std::vector<std::string>{"presence sni", "presence hidden", "presence xembed", "presence sni"}));
  EXPECT_EQ(x_tray_->lines_with("docked ").size(), 1u);
}

TEST_F(XembedTest, WatcherLeavingHandsTheIconToTheXTray) {
  ASSERT_TRUE(start_x_tray());
  ASSERT_TRUE(watcher_.start(true));
  ASSERT_TRUE(start_host());
  ASSERT_TRUE(host_->wait_for_line("presence sni"));
  ASSERT_TRUE(watcher_.stop());
  EXPECT_TRUE(x_tray_->wait_for_line("docked "));
  EXPECT_TRUE(host_->wait_for_line("presence xembed"));
  EXPECT_EQ(docked_count(), 1);
}

TEST_F(XembedTest, LeftButtonClicksOnReleaseAndMiddleButtonClicksToo) {
  ASSERT_TRUE(start_x_tray());
  ASSERT_TRUE(start_host());
  ASSERT_TRUE(host_->wait_for_line("presence xembed"));
  ASSERT_TRUE(x_tray_command("press 1"));
  ASSERT_TRUE(x_tray_command("click 2"));
  ASSERT_TRUE(host_->wait_for_line("event "));
  // The middle click came after the left press: had the press counted, it would show first.
  EXPECT_EQ(host_->lines_with("event "), std::vector<std::string>{"event click middle up"});
  ASSERT_TRUE(x_tray_command("release 1"));
  ASSERT_TRUE(host_->wait_for_line("event ", 2));
  EXPECT_EQ(host_->lines_with("event "), (std::vector<std::string>{"event click middle up", "event click left up"}));
}

TEST_F(XembedTest, RightClickMenuDeliversTheChosenIdentifier) {
  ASSERT_TRUE(start_x_tray());
  ASSERT_TRUE(start_host());
  ASSERT_TRUE(host_->wait_for_line("presence xembed"));
  // Keyboard moves skip separators: one step reaches the first item, five the last.
  const std::pair<int, const char*> cases[] = {{1, "menu show"}, {5, "menu quit"}};
  for (const auto& [steps, expected] : cases) {
    const auto before = host_->lines_with("menu ").size();
    ASSERT_TRUE(x_tray_command("click 3"));
    for (int step = 0; step < steps; ++step) ASSERT_TRUE(x_tray_command("key Down")) << transcript();
    ASSERT_TRUE(x_tray_command("key Return"));
    EXPECT_EQ(host_->wait_for_line("menu ", before + 1), expected);
    EXPECT_EQ(host_->lines_with("menu ").size(), before + 1);
  }
  EXPECT_TRUE(host_->lines_with("event ").empty());
}

}  // namespace
}  // namespace orvane::test
