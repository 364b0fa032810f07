/*
 * Opens a private connection to the session's message bus, claims bus names on it and shuts it
 * down in order. connect() hands back an object only when it holds a live connection, and
 * own_name() then works on that same connection. These calls block the calling thread, and each
 * failure comes back as text that names the cause.
 */
#include "desktop/gtk/tray/session_bus.h"

#include "desktop/gtk/tray/glib_ptr.h"

namespace orvane::desktop::gtk::tray {
namespace {

constexpr guint32 NAME_FLAG_DO_NOT_QUEUE = 4;
constexpr guint32 NAME_REPLY_PRIMARY_OWNER = 1;
constexpr int REQUEST_TIMEOUT_MS = 10'000;

}  // namespace

Result<std::unique_ptr<SessionBus>> SessionBus::connect() {
  GError* raw_error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error);
  if (address == nullptr) return "no D-Bus session bus for the tray icon: " + message_of(GErrorPtr(raw_error));
  // The first flag makes this side the client of the authentication handshake; the second makes
  // GDBus greet the bus daemon, without which the daemon would refuse further calls.
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &raw_error);
  g_free(address);
  if (connection == nullptr)
    return "cannot connect to the D-Bus session bus for the tray icon: " + message_of(GErrorPtr(raw_error));
  auto bus = std::make_unique<SessionBus>();
  bus->connection = connection;
  return bus;
}

SessionBus::~SessionBus() {
  if (connection == nullptr) return;
  // GDBus closes before it writes what is still queued: without the flush, the
  // reply to the menu click that ended the run would never reach the panel.
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  // The close is started, not awaited. The pending operation keeps its own reference, so the unref
  // below gives up just the one this object holds.
  g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
  g_object_unref(connection);
}

Status SessionBus::own_name(const std::string& name) const {
  GError* raw_error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), NAME_FLAG_DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      REQUEST_TIMEOUT_MS, nullptr, &raw_error));
  if (!reply) return Status::failure("cannot own the bus name " + name + ": " + message_of(GErrorPtr(raw_error)));
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  // Not queueing means a name held elsewhere is answered with 3 (exists), not 2 (in queue), and
  // falls through to the failure below.
  if (answer == NAME_REPLY_PRIMARY_OWNER) return Status::success();
  return Status::failure("cannot own the bus name " + name + ": another connection owns it");
}

}  // namespace orvane::desktop::gtk::tray
