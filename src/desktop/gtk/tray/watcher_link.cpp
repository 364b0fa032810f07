#include "desktop/gtk/tray/watcher_link.h"

#include <utility>

#include "desktop/gtk/tray/glib_ptr.h"

namespace orvane::desktop::gtk::tray {
namespace {

constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr int CALL_TIMEOUT_MS = 10'000;
// A watcher may own its name a moment before it exports its object, and then
// refuses a registration (UnknownObject) without telling when it is ready.
// Retries follow a refusal at doubling intervals, the last some 16 s after the
// first try; past them only the watcher's host signal or its return starts anew.
constexpr guint FIRST_RETRY_MS = 250;
constexpr int MAX_RETRIES = 6;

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

WatcherLink::~WatcherLink() {
  guard_->owner = nullptr;
  cancel_retry();
  g_bus_unwatch_name(watch_id_);
  g_dbus_connection_signal_unsubscribe(connection_, host_signal_id_);
}

// GLib's user data is a plain pointer, so every registration gets its own shared_ptr on the heap,
// which GLib hands to release_guard_ref when it is done with it.
gpointer WatcherLink::new_guard_ref() const { return new std::shared_ptr<Guard>(guard_); }

void WatcherLink::release_guard_ref(gpointer guard) { delete static_cast<std::shared_ptr<Guard>*>(guard); }

gpointer WatcherLink::new_call_tag() const { return new CallTag{guard_, generation_}; }

void WatcherLink::delete_call_tag(gpointer tag) { delete static_cast<CallTag*>(tag); }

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
  self->registering_ = false;
  self->cancel_retry();
  self->registered_.reset();
  self->host_registered_.reset();
  self->settle();
}

void WatcherLink::on_host_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                 GVariant*, gpointer guard) {
  auto* self = (*static_cast<std::shared_ptr<Guard>*>(guard))->owner;
  const std::string name = signal;
  if (self == nullptr || !self->watcher_present_) return;
  // A watcher that refused the item is ready once it has a host to tell of.
  if (name == "StatusNotifierHostRegistered" && self->registered_ != true) self->start_registering();
  // Re-read the property even on "registered": one host leaving need not mean none is left.
  if (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered") self->ask_for_host();
}

void WatcherLink::watcher_appeared() {
  ++generation_;
  watcher_present_ = true;
  registering_ = false;  // an answer still under way is the last watcher's
  registered_.reset();
  host_registered_.reset();
  start_registering();
  ask_for_host();
}

void WatcherLink::start_registering() {
  cancel_retry();
  retries_ = 0;
  if (!registering_) register_item();
}

void WatcherLink::register_item() {
  registering_ = true;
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
  std::unique_ptr<CallTag> call(static_cast<CallTag*>(tag));
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr));
  WatcherLink* self = live_owner(*call);
  if (self == nullptr) return;
  self->registering_ = false;
  self->registered_ = reply != nullptr;
  if (!reply) {
    self->schedule_retry();
  } else if (self->retries_ > 0) {
    // The host answer came while the watcher refused us, and may be its refusal too.
    self->retries_ = 0;
    self->ask_for_host();
  }
  self->settle();
}

void WatcherLink::schedule_retry() {
  if (retries_ >= MAX_RETRIES || retry_id_ != 0) return;
  const guint delay_ms = FIRST_RETRY_MS << retries_;
  ++retries_;
  retry_id_ = g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, on_retry, new_call_tag(), delete_call_tag);
}

gboolean WatcherLink::on_retry(gpointer tag) {
  WatcherLink* self = live_owner(*static_cast<CallTag*>(tag));
  if (self == nullptr) return G_SOURCE_REMOVE;
  self->retry_id_ = 0;
  if (!self->registering_) self->register_item();
  return G_SOURCE_REMOVE;
}

void WatcherLink::cancel_retry() {
  if (retry_id_ != 0) g_source_remove(retry_id_);
  retry_id_ = 0;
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
