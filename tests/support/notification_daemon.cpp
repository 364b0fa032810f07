/*
 * Runs a mock notification service as a child process and turns the Notify calls it recorded into
 * plain structs. The service must own its bus name before calls can reach it, so start waits for
 * the name to appear, and the destructor waits for it to go. Nothing is cached here: received asks
 * the mock for its whole call list each time, and wait_for polls received.
 */
#include "support/notification_daemon.h"

#include "support/tray_bus.h"
#include "support/wait.h"

namespace orvane::test {
namespace {

constexpr const char* SERVICE_NAME = "org.freedesktop.Notifications";
constexpr const char* SERVICE_PATH = "/org/freedesktop/Notifications";
constexpr const char* MOCK_INTERFACE = "org.freedesktop.DBus.Mock";

// Each argument sits in a variant of its own inside the array, so it is unwrapped twice: once out
// of the array, once out of its box. A value of another type gives an empty string.
std::string string_child(GVariant* arguments, gsize index) {
  const Variant boxed(g_variant_get_child_value(arguments, index));
  const Variant value(g_variant_get_variant(boxed.get()));
  return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) ? g_variant_get_string(value.get(), nullptr) : "";
}

std::optional<ReceivedImage> image_hint(GVariant* hints) {
  // The lookup gives null both when the hint is absent and when it has a different type, so either
  // case leaves the image unset.
  const Variant image(g_variant_lookup_value(hints, "image-data", G_VARIANT_TYPE("(iiibiiay)")));
  if (!image) return std::nullopt;
  ReceivedImage received;
  gboolean alpha = FALSE;
  GVariant* bytes = nullptr;
  // The @ay conversion hands out a new reference to the byte array, which is released below once
  // the bytes have been copied.
  g_variant_get(image.get(), "(iiibii@ay)", &received.width, &received.height, &received.rowstride, &alpha,
                &received.bits_per_sample, &received.channels, &bytes);
  received.has_alpha = alpha != FALSE;
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
  received.data.assign(data, data + size);
  g_variant_unref(bytes);
  return received;
}

// One call's arguments, av, as Notify's (susssasa{sv}i).
ReceivedNotification notification_of(GVariant* arguments) {
  ReceivedNotification n;
  // A call with an unexpected argument count still yields an entry, with default fields, so the
  // number of calls stays right.
  if (g_variant_n_children(arguments) != 8) return n;
  n.app_name = string_child(arguments, 0);
  n.app_icon = string_child(arguments, 2);
  n.summary = string_child(arguments, 3);
  n.body = string_child(arguments, 4);
  const Variant replaces_box(g_variant_get_child_value(arguments, 1));
  const Variant replaces(g_variant_get_variant(replaces_box.get()));
  n.replaces_id = g_variant_get_uint32(replaces.get());
  const Variant hints_box(g_variant_get_child_value(arguments, 6));
  const Variant hints(g_variant_get_variant(hints_box.get()));
  const gchar* entry = nullptr;
  // The &s format borrows the string from `hints`, so it is copied into the struct while `hints`
  // is alive.
  if (g_variant_lookup(hints.get(), "desktop-entry", "&s", &entry)) n.desktop_entry = entry;
  n.image = image_hint(hints.get());
  const Variant timeout_box(g_variant_get_child_value(arguments, 7));
  const Variant timeout(g_variant_get_variant(timeout_box.get()));
  n.expire_timeout = g_variant_get_int32(timeout.get());
  return n;
}

}  // namespace

NotificationDaemon::~NotificationDaemon() {
  if (!process_) return;
  // The process has to end before the wait, since it holds the name; waiting keeps a later start
  // from taking the old owner's name for its own.
  process_.reset();
  wait_for_name(SERVICE_NAME, false);
}

bool NotificationDaemon::start() {
  process_ = std::make_unique<LineProcess>(
      std::vector<std::string>{ORVANE_SYSTEM_PYTHON, "-m", "dbusmock", "--template", "notification_daemon"});
  return wait_for_name(SERVICE_NAME, true);
}

std::vector<ReceivedNotification> NotificationDaemon::received() const {
  const Reply reply =
      call(SERVICE_NAME, SERVICE_PATH, MOCK_INTERFACE, "GetMethodCalls", g_variant_new("(s)", "Notify"));
  // A failed call looks the same as no notifications, which lets wait_for simply try again.
  if (!reply.value) return {};
  const Variant calls(g_variant_get_child_value(reply.value.get(), 0));
  std::vector<ReceivedNotification> received;
  for (gsize i = 0; i < g_variant_n_children(calls.get()); ++i) {
    GVariant* arguments = nullptr;
    // The null pointer skips the call's first field, t; only the argument array is taken, as a
    // reference to release.
    g_variant_get_child(calls.get(), i, "(t@av)", nullptr, &arguments);
    received.push_back(notification_of(arguments));
    g_variant_unref(arguments);
  }
  return received;
}

std::vector<ReceivedNotification> NotificationDaemon::wait_for(std::size_t count,
                                                               std::chrono::milliseconds deadline) const {
  std::vector<ReceivedNotification> all;
  // Each poll replaces `all`, so when the deadline passes the caller gets the last list read,
  // which may be shorter than `count`.
  wait_until([&] { return (all = received()).size() >= count; }, deadline);
  return all;
}

}  // namespace orvane::test
