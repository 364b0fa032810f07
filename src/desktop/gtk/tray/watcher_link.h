// The item's tie to org.kde.StatusNotifierWatcher: registers the item whenever a
// watcher appears, again after a refusal and when a host comes while it is not
// registered, and follows whether a host (a panel) is there to show it.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane::desktop::gtk::tray {

class WatcherLink {
 public:
  // Starts watching for the watcher on `connection`; `on_change` hears each new
  // answer to "is the item shown by a host?", the first one included.
  WatcherLink(GDBusConnection* connection, std::string item_bus_name, std::function<void(bool shown)> on_change);
  ~WatcherLink();
  WatcherLink(const WatcherLink&) = delete;
  WatcherLink& operator=(const WatcherLink&) = delete;

  // True while a watcher accepted the item and reports a registered host.
  bool shown() const { return last_answer_.value_or(false); }
  // True once the first answer came, whichever it was.
  bool answered() const { return last_answer_.has_value(); }

 private:
  // What outlives this object in GLib callbacks: cleared on destruction so late
  // callbacks find no owner; `generation` tells replies of a watcher that left.
  struct Guard {
    WatcherLink* owner;
  };
  struct CallTag {
    std::shared_ptr<Guard> guard;
    unsigned generation;
  };

  static void on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer guard);
  static void on_vanished(GDBusConnection*, const gchar*, gpointer guard);
  static void on_host_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                             gpointer guard);
  static void on_registered(GObject* connection, GAsyncResult* result, gpointer tag);
  static void on_host_property(GObject* connection, GAsyncResult* result, gpointer tag);
  static gboolean on_retry(gpointer tag);
  static WatcherLink* live_owner(const CallTag& tag);

  void watcher_appeared();
  // Registers with a fresh allowance of retries, unless a registration is under way.
  void start_registering();
  void register_item();
  void schedule_retry();
  void cancel_retry();
  void ask_for_host();
  void settle();
  gpointer new_guard_ref() const;
  static void release_guard_ref(gpointer guard);
  gpointer new_call_tag() const;
  static void delete_call_tag(gpointer tag);

  GDBusConnection* connection_;
  std::string item_bus_name_;
  std::function<void(bool)> on_change_;
  std::shared_ptr<Guard> guard_;
  unsigned generation_ = 0;
  bool watcher_present_ = false;
  std::optional<bool> registered_;
  std::optional<bool> host_registered_;
  std::optional<bool> last_answer_;
  bool registering_ = false;  // a RegisterStatusNotifierItem call awaits its answer
  int retries_ = 0;           // made since the last fresh start
  guint retry_id_ = 0;        // the timer of the next retry, 0 for none
  guint watch_id_ = 0;
  guint host_signal_id_ = 0;
};

}  // namespace orvane::desktop::gtk::tray
