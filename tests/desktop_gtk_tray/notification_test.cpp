// Notifications from the GTK desktop's tray, sent to the session's
// notification service: what the service receives, and a session without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop_gtk_tray/tray_fixture.h"
#include "support/notification_daemon.h"

namespace orvane::test {
namespace {

class TrayNotificationTest : public TrayTest {};

TEST_F(TrayNotificationTest, TheServiceReceivesTheTextUnderTheApplicationsName) {
  NotificationDaemon daemon;
  ASSERT_TRUE(daemon.start());
  ASSERT_TRUE(start_host()) << transcript();
  ASSERT_TRUE(host_command("notify Orvane 仍在托盘中运行|点击托盘图标", "notified"));

  const auto received = daemon.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << transcript();
  EXPECT_EQ(received[0].app_name, "Orvane");
  EXPECT_EQ(received[0].summary, "Orvane 仍在托盘中运行");
  EXPECT_EQ(received[0].body, "点击托盘图标");
  EXPECT_EQ(received[0].replaces_id, 0u) << "each notification is a new one";
  EXPECT_EQ(received[0].expire_timeout, -1) << "the service's own display time";
  // The program name, which for the Shell is its identifier and .desktop file.
  EXPECT_EQ(received[0].desktop_entry, "orvane_tray_test_host");
}

// The picture travels with the notification, for services that look no icon
// name up: the largest the tray has, drawn from the SVG where there is one.
TEST_F(TrayNotificationTest, TheIconsPictureTravelsWithTheNotification) {
  NotificationDaemon daemon;
  ASSERT_TRUE(daemon.start());
  struct Case {
    std::vector<std::string> arguments;
    int size;
  };
  for (const Case& c : {Case{{}, 16}, Case{{"--scalable", ORVANE_SOURCE_DIR "/resources/icons/orvane.svg"}, 64}}) {
    const auto before = daemon.received().size();
    ASSERT_TRUE(start_host(c.arguments)) << transcript();
    ASSERT_TRUE(host_command("notify 标题|正文", "notified"));
    const auto received = daemon.wait_for(before + 1);
    ASSERT_EQ(received.size(), before + 1) << transcript();
    const auto& image = received.back().image;
    ASSERT_TRUE(image.has_value()) << "no image-data hint at size " << c.size;
    EXPECT_EQ(image->width, c.size);
    EXPECT_EQ(image->height, c.size);
    EXPECT_EQ(image->rowstride, c.size * 4);
    EXPECT_TRUE(image->has_alpha);
    EXPECT_EQ(image->bits_per_sample, 8);
    EXPECT_EQ(image->channels, 4);
    ASSERT_EQ(image->data.size(), static_cast<std::size_t>(c.size * c.size * 4));
    if (c.size == 16) {
      // The host's pixel (x, y) is RGBA (x, y, 0xAB, 0xCD), as it is: no byte order of the tray's.
      const std::size_t offset = (9 * 16 + 5) * 4;
      EXPECT_EQ(std::vector<std::uint8_t>(image->data.begin() + offset, image->data.begin() + offset + 4),
                (std::vector<std::uint8_t>{5, 9, 0xAB, 0xCD}));
    } else {
      const std::size_t middle = (static_cast<std::size_t>(c.size / 2) * c.size + c.size / 2) * 4;
      EXPECT_EQ(image->data[3], 0) << "the picture's corner is clear";
      EXPECT_EQ(image->data[middle + 3], 0xFF) << "its middle is opaque";
    }
    host_.reset();
  }
}

// Without a service the call fails on the bus, later and out of the way: the
// icon keeps answering, and the next request is carried out.
TEST_F(TrayNotificationTest, ASessionWithoutAServiceIsNoFailure) {
  ASSERT_TRUE(start_host()) << transcript();
  ASSERT_TRUE(host_command("notify 标题|正文", "notified"));
  ASSERT_TRUE(host_command("notify 标题|正文", "notified"));
  EXPECT_TRUE(host_command("tooltip 服务已停止", "tooltip-set"));
  const Variant tooltip = item_property("ToolTip");
  ASSERT_TRUE(tooltip) << transcript();
  const Variant title(g_variant_get_child_value(tooltip.get(), 2));
  EXPECT_STREQ(g_variant_get_string(title.get(), nullptr), "服务已停止");
  EXPECT_FALSE(host_->wait_for_exit(std::chrono::milliseconds(0))) << "the host ended" << transcript();
}

}  // namespace
}  // namespace orvane::test
