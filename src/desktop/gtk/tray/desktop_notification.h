// Notifications through the session's notification service
// (org.freedesktop.Notifications), sent without waiting for its answer.
#pragma once

#include <gio/gio.h>

#include <string>

#include "desktop/app_config.h"
#include "desktop/notification.h"

namespace orvane::desktop::gtk::tray {

// Who a notification comes from, as the service shows it.
struct NotificationSource {
  std::string app_name;
  std::string icon_name;      // in the icon theme; empty for none
  std::string desktop_entry;  // the .desktop file's name without ".desktop"; empty for none
  Icon image;                 // the picture itself, for services that look no name up; size 0 for none
};

// The arguments of Notify, (susssasa{sv}i), as a floating variant.
GVariant* notify_arguments(const NotificationSource& source, const Notification& notification);

// Sends `notification` on `connection` and returns at once. The answer is
// dropped when it comes, and so is the error of a session without a
// notification service: nothing there is the Shell's to fix.
void send_notification(GDBusConnection* connection, const NotificationSource& source, const Notification& notification);

}  // namespace orvane::desktop::gtk::tray
