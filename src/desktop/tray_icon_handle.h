// A backend's tray icon as the application hands it out: usable from any
// thread, its requests failing once it is removed or the event loop is gone.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "desktop/loop_thread.h"
#include "desktop/tray.h"

namespace orvane::desktop {

// `Icon` is the backend's own icon, touched on the event-loop thread only.
template <class Icon>
class TrayIconHandle final : public TrayIcon {
 public:
  explicit TrayIconHandle(std::unique_ptr<Icon> icon) : icon_(std::move(icon)) {}

  // Carried out on the event-loop thread, from whichever thread asks.
  Status set_tooltip(const std::string& text) override {
    return act([&] {
      icon_->set_tooltip(text);
      return Status::success();
    });
  }

  // Carried out on the event-loop thread, from whichever thread asks.
  Status notify(const Notification& notification) override {
    return act([&] { return icon_->notify(notification); });
  }

  // True while a notification area shows the icon. Event-loop thread only.
  bool shown() const { return icon_ && icon_->shown(); }
  // True once the desktop has told whether the icon shows. Event-loop thread only.
  bool settled() const { return icon_ && icon_->settled(); }
  // Takes the icon out of the notification area for good. Event-loop thread only.
  void remove() { icon_.reset(); }

 private:
  template <class Request>
  Status act(const Request& request) {
    return run_on_loop_thread([&] { return icon_ ? request() : Status::failure("the tray icon is gone"); });
  }

  std::unique_ptr<Icon> icon_;
};

}  // namespace orvane::desktop
