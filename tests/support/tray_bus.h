// The test's side of the session bus: calls, properties and signals as a
// notification-area host would see them.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace orvane::test {

// Where a tray icon's item and menu are found on the bus.
inline constexpr const char* ITEM_PATH = "/StatusNotifierItem";
inline constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
inline constexpr const char* MENU_PATH = "/MenuBar";
inline constexpr const char* MENU_INTERFACE = "com.canonical.dbusmenu";

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A reply, or the D-Bus name of the error that came instead.
struct Reply {
  Variant value;
  std::string error_name;  // e.g. "org.freedesktop.DBus.Error.InvalidArgs"; empty on success
};

// Calls `method` with `parameters` (consumed if floating) and waits for the
// answer; a call unanswered by `deadline` gives the local error "Timeout was reached".
Reply call(const std::string& bus_name, const std::string& path, const std::string& interface,
           const std::string& method, GVariant* parameters,
           std::chrono::milliseconds deadline = std::chrono::seconds(10));
// The value of a property, unwrapped from its variant; null when it cannot be read.
Variant property(const std::string& bus_name, const std::string& path, const std::string& interface,
                 const std::string& name);
// Waits until `name` has an owner (or, with `owned` false, has none).
bool wait_for_name(const std::string& name, bool owned, std::chrono::milliseconds deadline = std::chrono::seconds(15));
// Makes the test's connection the owner of `name`; false when someone else has it.
bool own_name(const std::string& name);

// Counts the signals `member` of `interface` sent by `sender` from `path`.
class SignalCounter {
 public:
  SignalCounter(const std::string& sender, const std::string& path, const std::string& interface,
                const std::string& member);
  ~SignalCounter();
  SignalCounter(const SignalCounter&) = delete;
  SignalCounter& operator=(const SignalCounter&) = delete;

  // Waits until `count` signals have come; gives the number seen.
  int wait_for(int count, std::chrono::milliseconds deadline = std::chrono::seconds(15));

 private:
  GMainContext* context_;
  guint subscription_ = 0;
  std::atomic<int> count_{0};
};

}  // namespace orvane::test
