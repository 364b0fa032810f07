// A notification-area icon as the application hands it out: usable from any
// thread, its requests failing once it is removed or the message loop is gone.
#pragma once

#include <memory>
#include <string>

#include "desktop/tray.h"
#include "desktop/win32/tray/notify_icon.h"

namespace orvane::desktop::win32 {

class TrayIconHandle final : public TrayIcon {
 public:
  explicit TrayIconHandle(std::unique_ptr<NotifyIcon> icon) : icon_(std::move(icon)) {}

  // Carried out on the event-loop thread, from whichever thread asks.
  Status set_tooltip(const std::string& text) override;
  // Carried out on the event-loop thread, from whichever thread asks.
  Status notify(const Notification& notification) override;
  // True while the notification area holds the icon. Event-loop thread only.
  bool shown() const { return icon_ && icon_->shown(); }
  // Takes the icon out of the notification area for good. Event-loop thread only.
  void remove() { icon_.reset(); }

 private:
  std::unique_ptr<NotifyIcon> icon_;  // touched on the event-loop thread only
};

}  // namespace orvane::desktop::win32
