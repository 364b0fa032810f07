// A tray icon in the session's notification area for the GTK desktop: a
// StatusNotifierItem with a dbusmenu menu, or an XEmbed icon where only an X11
// system tray is there. Lives on the event-loop thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/status.h"
#include "desktop/tray.h"

namespace orvane::desktop::gtk {

namespace tray {
class DbusMenu;
class SniItem;
class WatcherLink;
class XembedIcon;
struct SessionBus;
}  // namespace tray

// One icon with its menu, shown by at most one notification area at a time.
class NotifyIcon {
 public:
  // Which notification area shows the icon.
  enum class Presence { hidden, status_notifier, xembed };

  // Each runs on the event-loop thread and must not destroy the NotifyIcon.
  struct Handlers {
    std::function<void(const std::string& item_id)> menu_chosen = {};  // a menu item's identifier
    std::function<void(const TrayEvent& event)> pointer = {};          // clicks over the icon
    std::function<void(Presence presence)> presence_changed = {};      // the icon appeared, moved or went
  };

  // Creates the icon from `config` (icon, tooltip, menu; its callbacks are not used)
  // with `title` as the item's title, on the event-loop thread after GTK is initialised
  // (without GTK there is no XEmbed fallback). Null with `error` naming the cause
  // when the icon's pixels do not fit its size, there is no session bus, or the
  // item's bus name cannot be owned; a session without any tray is no failure:
  // the icon appears once one starts.
  static Result<std::unique_ptr<NotifyIcon>> create(const TrayConfig& config, const std::string& title,
                                                    Handlers handlers);
  ~NotifyIcon();  // takes the icon off every notification area; event-loop thread only
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;

  // Changes the tooltip in whichever area shows the icon.
  void set_tooltip(const std::string& text);
  // Hands `notification` to the session's notification service without
  // waiting; a session without one drops it, which is no failure.
  Status notify(const Notification& notification);
  // Where the icon shows now.
  Presence presence() const;
  // True while some notification area shows the icon.
  bool shown() const { return presence() != Presence::hidden; }
  // True once the session has told whether a StatusNotifier host shows the
  // icon; before that, its absence means nothing yet.
  bool settled() const;

 private:
  NotifyIcon(const TrayConfig& config, std::string title, Handlers handlers);
  Status start();
  void on_host_answer(bool sni_shown);
  void update_presence();

  TrayConfig config_;
  std::string title_;
  Handlers handlers_;
  std::unique_ptr<tray::SessionBus> bus_;
  std::unique_ptr<tray::SniItem> item_;
  std::unique_ptr<tray::DbusMenu> menu_;
  std::unique_ptr<tray::WatcherLink> watcher_;
  std::unique_ptr<tray::XembedIcon> xembed_;
  std::string theme_icon_;  // the icon's name where the installed theme has it, else empty
  Presence presence_ = Presence::hidden;
};

}  // namespace orvane::desktop::gtk
