#include "desktop/gtk/tray/desktop_notification.h"

#include "desktop/gtk/tray/glib_ptr.h"
#include "desktop/gtk/tray/icon_pixmap.h"

namespace orvane::desktop::gtk::tray {
namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* SERVICE_PATH = "/org/freedesktop/Notifications";
constexpr guchar URGENCY_NORMAL = 1;
// In the notification specification -1 leaves the expiry to the server, while 0 would mean that
// the notification never expires.
constexpr gint32 SERVER_DEFAULT_TIMEOUT = -1;
// A service that never answers holds nothing up but this call's own record.
constexpr int CALL_TIMEOUT_MS = 25'000;

void drop_answer(GObject* connection, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  // Finishing the call yields either an answer or an error; the other pointer stays null, and
  // unique_ptr skips its deleter for null.
  GVariantPtr answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error));
  GErrorPtr dropped(error);
}

}  // namespace

GVariant* notify_arguments(const NotificationSource& source, const Notification& notification) {
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Both kinds are normal: a critical one would stay on some desktops until dismissed.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(URGENCY_NORMAL));
  if (!source.desktop_entry.empty())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(source.desktop_entry.c_str()));
  // Services show the image before the icon name, and some show no icon by name at all.
  if (GVariant* image = notification_image(source.image)) g_variant_builder_add(&hints, "{sv}", "image-data", image);
  return g_variant_new("(susssas@a{sv}i)", source.app_name.c_str(), 0U, source.icon_name.c_str(),
                       notification.title.c_str(), notification.body.c_str(), nullptr, g_variant_builder_end(&hints),
                       SERVER_DEFAULT_TIMEOUT);
}

void send_notification(GDBusConnection* connection, const NotificationSource& source,
                       const Notification& notification) {
  // The call takes over the floating arguments. A reply of another type than "(u)" counts as an
  // error and is dropped likewise.
  g_dbus_connection_call(connection, SERVICE, SERVICE_PATH, SERVICE, "Notify", notify_arguments(source, notification),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, drop_answer, nullptr);
}

}  // namespace orvane::desktop::gtk::tray
