/*
 * Follows the watcher's name on the bus and boils its state down to one answer, whether a host
 * shows the item. When the watcher appears, two calls go out, one to register the item and one to
 * ask for a host; their replies fill two optionals, and settle() reports once both are known. A
 * vanished watcher settles the answer at once as not shown. Callbacks reach the object through a
 * shared guard, and a generation number sorts out replies that belong to an earlier watcher.
 */
#include "desktop/gtk/tray/watcher_link.h"

#include <utility>

#include "desktop/gtk/tray/glib_ptr.h"

namespace orvane::desktop::gtk::tray {
namespace {

constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr int CALL_TIMEOUT_MS = 10'000;

}  // namespace

WatcherLink::WatcherLink(GDBusConnection* connection, std::string item_bus_name,
                         std::function<void(bool shown)> on_change)
    : connection_(connection),
      item_bus_name_(std::move(item_bus_name)),
      on_change_(std::move(on_change)),
      guard_(std::make_shared<Guard>(Guard{this})) {
  // Subscribed before the watch starts, so no host change slips between the
  // property read and the subscription.
  host_signal_id_ =
      g_dbus_connection_signal_subscribe(connection_, WATCHER_NAME, WATCHER_NAME, nullptr, WATCHER_PATH, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_host_signal, new_guard_ref(), release_guard_ref);
  watch_id_ = g_bus_watch_name_on_connection(connection_, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE, on_appeared,
                                             on_vanished, new_guard_ref(), release_guard_ref);
}

// The guard is cleared first, so a callback that GLib still delivers after this point finds no
// owner and returns.
WatcherLink::~WatcherLink() {
  guard_->owner = nullptr;
  g_bus_unwatch_name(watch_id_);
  g_dbus_connection_signal_unsubscribe(connection_, host_signal_id_);
}

// GLib's user data is a plain pointer, so every registration gets its own shared_ptr on the heap,
// which GLib hands to release_guard_ref when it is done with it.
gpointer WatcherLink::new_guard_ref() const { return new std::shared_ptr<Guard>(guard_); }

void WatcherLink::release_guard_ref(gpointer guard) { delete static_cast<std::shared_ptr<Guard>*>(guard); }

gpointer WatcherLink::new_call_tag() const { return new CallTag{guard_, generation_}; }

// A call sent in generation 1 whose reply comes after the watcher left, in generation 2, gets null
// here and is ignored. The guard is checked before the generation, as that is read from the owner.
WatcherLink* WatcherLink::live_owner(const CallTag& tag) {
  WatcherLink* owner = tag.guard->owner;
  return owner != nullptr && owner->generation_ == tag.generation ? owner : nullptr;
}

void WatcherLink::on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer guard) {
  if (auto* self = (*static_cast<std::shared_ptr<Guard>*>(guard))->owner) self->watcher_appeared();
}

void WatcherLink::on_vanished(GDBusConnection*, const gchar*, gpointer guard) {
  auto* self = (*static_cast<std::shared_ptr<Guard>*>(guard))->owner;
  if (self == nullptr) return;
  ++self->generation_;  // replies still under way came from the watcher that left
  self->watcher_present_ = false;
  self->registered_.reset();
  self->host_registered_.reset();
  self->settle();
}

void WatcherLink::on_host_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                 GVariant*, gpointer guard) {
  auto* self = (*static_cast<std::shared_ptr<Guard>*>(guard))->owner;
  const std::string name = signal;
  if (self == nullptr || !self->watcher_present_) return;
  // Re-read the property even on "registered": one host leaving need not mean none is left.
  if (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered") self->ask_for_host();
}

// Both answers are cleared before the calls go out, so what a previous watcher said cannot be
// mixed with the new one's replies.
void WatcherLink::watcher_appeared() {
  ++generation_;
  watcher_present_ = true;
  registered_.reset();
  host_registered_.reset();
  register_item();
  ask_for_host();
}

// No reply type is given because the content does not matter: any reply counts as accepted, an
// error as refused.
void WatcherLink::register_item() {
  g_dbus_connection_call(connection_, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", item_bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS,
                         nullptr, on_registered, new_call_tag());
}

// The known host answer is kept while this call is under way, so shown() does not change until the
// reply is in.
void WatcherLink::ask_for_host() {
  g_dbus_connection_call(connection_, WATCHER_NAME, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", WATCHER_NAME, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, on_host_property, new_call_tag());
}

void WatcherLink::on_registered(GObject* connection, GAsyncResult* result, gpointer tag) {
  // Taking the tag into a unique_ptr frees it on every path, including the early return for a lost
  // owner.
  std::unique_ptr<CallTag> call(static_cast<CallTag*>(tag));
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr));
  WatcherLink* self = live_owner(*call);
  if (self == nullptr) return;
  self->registered_ = reply != nullptr;
  self->settle();
}

void WatcherLink::on_host_property(GObject* connection, GAsyncResult* result, gpointer tag) {
  std::unique_ptr<CallTag> call(static_cast<CallTag*>(tag));
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr));
  WatcherLink* self = live_owner(*call);
  if (self == nullptr) return;
  bool host = false;
  // The reply is a tuple around a variant around the value, hence two steps of unpacking. An error
  // or a value that is not a boolean counts as no host.
  if (reply) {
    GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
    GVariantPtr inner(g_variant_get_variant(value.get()));
    host = g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(inner.get());
  }
  self->host_registered_ = host;
  self->settle();
}

void WatcherLink::settle() {
  // While a new watcher's answers are outstanding, the previous answer stands:
  // hiding a working fallback icon on a guess would make it flicker.
  if (watcher_present_ && registered_ == false) host_registered_ = host_registered_.value_or(false);
  if (watcher_present_ && (!registered_ || !host_registered_)) return;
  // Without a watcher both optionals are empty; the short circuit keeps them from being
  // dereferenced.
  const bool shown = watcher_present_ && *registered_ && *host_registered_;
  // Before the first answer last_answer_ is empty and equals neither value, so even a first false
  // is reported.
  if (last_answer_ == shown) return;
  // Stored before the call, because the receiver may ask shown() from inside it.
  last_answer_ = shown;
  const auto on_change = on_change_;
  if (on_change) on_change(shown);
}

}  // namespace orvane::desktop::gtk::tray
