/*
 * Drives the session bus over one GDBus connection that session_bus() hands to the whole file.
 * call() is the general path and keeps the error text, property() builds on it and drops that
 * text, and the name functions ask the bus daemon through call_bus(). SignalCounter listens in a
 * main context of its own, so its count moves only while wait_for() or the destructor iterates
 * that context.
 */
#include "support/tray_bus.h"

#include "support/wait.h"

namespace orvane::test {
namespace {

constexpr int CALL_TIMEOUT_MS = 10'000;

GDBusConnection* session_bus() {
  static GDBusConnection* connection = [] {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A connection from g_bus_get_sync ends the process by default when the bus goes away; the
    // test has to outlive its bus.
    if (bus != nullptr) g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
  }();
  return connection;
}

// Errors are dropped: a failed call or a reply of another type than `reply_type` gives a null
// Variant, which callers must check before reading.
Variant call_bus(const char* method, GVariant* parameters, const GVariantType* reply_type) {
  return Variant(g_dbus_connection_call_sync(session_bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", method, parameters, reply_type,
                                             G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, nullptr));
}

}  // namespace

Reply call(const std::string& bus_name, const std::string& path, const std::string& interface,
           const std::string& method, GVariant* parameters, std::chrono::milliseconds deadline) {
  GError* error = nullptr;
  Reply reply;
  reply.value.reset(g_dbus_connection_call_sync(session_bus(), bus_name.c_str(), path.c_str(), interface.c_str(),
                                                method.c_str(), parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                static_cast<int>(deadline.count()), nullptr, &error));
  // An error sent by the peer gives its D-Bus name; one raised on this side has no such name and
  // gives "local: " plus the message, as in "local: Timeout was reached".
  if (error != nullptr) {
    gchar* name = g_dbus_error_get_remote_error(error);
    reply.error_name = name != nullptr ? name : std::string("local: ") + error->message;
    g_free(name);
    g_error_free(error);
  }
  return reply;
}

Variant property(const std::string& bus_name, const std::string& path, const std::string& interface,
                 const std::string& name) {
  const Reply reply = call(bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", interface.c_str(), name.c_str()));
  if (!reply.value) return nullptr;
  // Get answers with the tuple "(v)": child 0 is the box and its content the value. Both getters
  // return new references, so the box is released here and the value goes to the caller.
  GVariant* boxed = g_variant_get_child_value(reply.value.get(), 0);
  Variant value(g_variant_get_variant(boxed));
  g_variant_unref(boxed);
  return value;
}

bool wait_for_name(const std::string& name, bool owned, std::chrono::milliseconds deadline) {
  return wait_until(
      [&] {
        const Variant reply = call_bus("NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"));
        // Stays FALSE when the query fails, so a failed query counts as no owner.
        gboolean has_owner = FALSE;
        if (reply) g_variant_get(reply.get(), "(b)", &has_owner);
        return static_cast<bool>(has_owner) == owned;
      },
      deadline);
}

bool own_name(const std::string& name) {
  // With flag 4 the bus refuses a taken name instead of queueing this connection for it. Only
  // answer 1 counts, so asking again for a name already held (answer 4) gives false too.
  constexpr guint32 DO_NOT_QUEUE = 4, PRIMARY_OWNER = 1;
  const Variant reply =
      call_bus("RequestName", g_variant_new("(su)", name.c_str(), DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"));
  guint32 answer = 0;
  if (reply) g_variant_get(reply.get(), "(u)", &answer);
  return answer == PRIMARY_OWNER;
}

SignalCounter::SignalCounter(const std::string& sender, const std::string& path, const std::string& interface,
                             const std::string& member)
    : context_(g_main_context_new()) {
  // Signals are dispatched in the context current at subscription; ours is iterated only by wait_for.
  g_main_context_push_thread_default(context_);
  subscription_ = g_dbus_connection_signal_subscribe(
      session_bus(), sender.c_str(), interface.c_str(), member.c_str(), path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
        ++static_cast<SignalCounter*>(self)->count_;
      },
      this, nullptr);
  g_main_context_pop_thread_default(context_);
  // The match rule goes out asynchronously; a round trip on the same connection
  // makes sure the bus has it before the test makes the item signal.
  call_bus("GetId", nullptr, G_VARIANT_TYPE("(s)"));
}

SignalCounter::~SignalCounter() {
  // Unsubscribing comes first so that nothing new is queued; the loop then runs what is already
  // pending while `this`, which the callback uses, still exists.
  g_dbus_connection_signal_unsubscribe(session_bus(), subscription_);
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_unref(context_);
}

int SignalCounter::wait_for(int count, std::chrono::milliseconds deadline) {
  wait_until(
      [&] {
        // Dispatches what is pending without blocking, so that wait_until can check the deadline.
        // The count is never reset: after wait_for(1), the next signal is awaited with
        // wait_for(2).
        while (g_main_context_iteration(context_, FALSE)) {
        }
        return count_ >= count;
      },
      deadline);
  return count_;
}

}  // namespace orvane::test
