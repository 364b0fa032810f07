// Creating the tray fails with a cause when the item cannot be put on the bus.
#include <sys/wait.h>

#include "desktop_gtk_tray/tray_fixture.h"

namespace orvane::test {
namespace {

using TrayFailureTest = TrayTest;

// With --deferred the host starts without creating its icon, so start_host doesn't wait for a
// "ready" that this bus address would prevent.
TEST_F(TrayFailureTest, MissingSessionBusIsNamed) {
  ASSERT_TRUE(start_host({"--deferred"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orvane-test-bus"}));
  host_->send("create");
  const auto error = host_->wait_for_line("error ");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("session bus"), std::string::npos) << *error;
  const auto status = host_->wait_for_exit();
  ASSERT_TRUE(status);
  // The wait status packs more than the exit code, which this macro extracts.
  EXPECT_EQ(WEXITSTATUS(*status), 1);
}

TEST_F(TrayFailureTest, TakenBusNameIsNamed) {
  ASSERT_TRUE(start_host({"--deferred"}));
  // The name contains the host's process id, so it can be taken only after the host starts and
  // before it creates the icon.
  ASSERT_TRUE(own_name(item_name()));
  host_->send("create");
  EXPECT_EQ(host_->wait_for_line("error "),
            "error cannot own the bus name " + item_name() + ": another connection owns it");
}

TEST_F(TrayFailureTest, SessionWithoutAnyTrayIsNoFailure) {
  ASSERT_TRUE(start_host({"--deferred"}));
  host_->send("create");
  EXPECT_TRUE(host_->wait_for_line("ready"));
  EXPECT_EQ(host_command("presence", "presence "), "presence hidden");
}

}  // namespace
}  // namespace orvane::test
