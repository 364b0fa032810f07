/*
 * Runs a python-dbusmock template as the tray's watcher service and talks to it over D-Bus. start
 * and stop return the result of waiting for the watcher's bus name to appear or go, so calls to
 * the mock belong between them. What the watcher was told can be seen in two ways: registrations
 * reads the mock's record of method calls, while registered_items reads the property that the
 * watcher publishes.
 */
#include "support/sni_watcher.h"

#include "support/tray_bus.h"
#include "support/wait.h"

namespace orvane::test {
namespace {

constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr const char* MOCK_INTERFACE = "org.freedesktop.DBus.Mock";

// The first argument of each call in a GetMethodCalls reply, a(tav).
std::vector<std::string> first_string_arguments(GVariant* calls) {
  std::vector<std::string> names;
  for (gsize i = 0; i < g_variant_n_children(calls); ++i) {
    GVariant* arguments = nullptr;
    // The 't' of each entry is skipped by the null pointer, while '@av' hands out a reference of
    // our own, which is why the arguments are unreferenced at the end of the loop.
    g_variant_get_child(calls, i, "(t@av)", nullptr, &arguments);
    const Variant first(g_variant_get_child_value(arguments, 0));
    // An element of an 'av' is itself a variant, so it has to be unboxed before its type can be
    // tested.
    const Variant name(g_variant_get_variant(first.get()));
    if (g_variant_is_of_type(name.get(), G_VARIANT_TYPE_STRING))
      names.emplace_back(g_variant_get_string(name.get(), nullptr));
    g_variant_unref(arguments);
  }
  return names;
}

}  // namespace

SniWatcher::~SniWatcher() {
  if (running()) stop();
}

bool SniWatcher::start(bool host, bool exported) {
  const auto json = [](bool value) { return value ? "true" : "false"; };
  // For host true and exported false this gives {"host": true, "exported": false}.
  const std::string parameters = std::string("{\"host\": ") + json(host) + ", \"exported\": " + json(exported) + "}";
  process_ = std::make_unique<LineProcess>(std::vector<std::string>{
      ORVANE_SYSTEM_PYTHON, "-m", "dbusmock", "--template", ORVANE_SNI_WATCHER_TEMPLATE, "--parameters", parameters});
  return wait_for_name(WATCHER_NAME, true);
}

bool SniWatcher::stop() {
  // The process is let go before the wait, as the name is expected to leave the bus with it.
  process_.reset();
  return wait_for_name(WATCHER_NAME, false);
}

std::vector<std::string> SniWatcher::registrations() const {
  const Reply reply = call(WATCHER_NAME, WATCHER_PATH, MOCK_INTERFACE, "GetMethodCalls",
                           g_variant_new("(s)", "RegisterStatusNotifierItem"));
  if (!reply.value) return {};
  // A reply's value is a tuple, and its first member is the array of calls.
  const Variant calls(g_variant_get_child_value(reply.value.get(), 0));
  return first_string_arguments(calls.get());
}

std::vector<std::string> SniWatcher::wait_for_registrations(std::size_t count,
                                                            std::chrono::milliseconds deadline) const {
  std::vector<std::string> names;
  // names keeps the last poll's result, so when the deadline passes the caller gets those seen so
  // far, which may be fewer than count.
  wait_until([&] { return (names = registrations()).size() >= count; }, deadline);
  return names;
}

std::vector<std::string> SniWatcher::registered_items() const {
  const Variant items = property(WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisteredStatusNotifierItems");
  std::vector<std::string> names;
  if (!items || !g_variant_is_of_type(items.get(), G_VARIANT_TYPE_STRING_ARRAY)) return names;
  for (gsize i = 0; i < g_variant_n_children(items.get()); ++i) {
    const gchar* name = nullptr;
    // '&s' lends a pointer into items, so the text is copied into names while items lives, and
    // nothing is freed.
    g_variant_get_child(items.get(), i, "&s", &name);
    names.emplace_back(name);
  }
  return names;
}

bool SniWatcher::export_object() {
  // The method returns nothing of use here, so an empty error name is what counts as success.
  return call(WATCHER_NAME, WATCHER_PATH, MOCK_INTERFACE, "Export", nullptr).error_name.empty();
}

bool SniWatcher::set_host(bool registered) {
  return call(WATCHER_NAME, WATCHER_PATH, MOCK_INTERFACE, "SetHostRegistered", g_variant_new("(b)", registered))
      .error_name.empty();
}

std::vector<std::string> SniWatcher::lines() const { return process_ ? process_->lines() : std::vector<std::string>{}; }

}  // namespace orvane::test
