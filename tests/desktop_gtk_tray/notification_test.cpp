// Notifications from the GTK desktop's tray, sent to the session's
// notification service: what the service receives, and a session without one.
#include <gtest/gtest.h>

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
