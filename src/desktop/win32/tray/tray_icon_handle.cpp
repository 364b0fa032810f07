/*
 * Forwards requests to the icon on the event-loop thread and tests icon_ there, where remove also
 * clears it, so the pointer needs no lock.
 */
#include "desktop/win32/tray/tray_icon_handle.h"

#include "desktop/win32/loop_thread.h"

namespace orvane::desktop::win32 {

Status TrayIconHandle::set_tooltip(const std::string& text) {
  // The reference to `text` holds because the caller waits for the status.
  return run_on_loop_thread([&] {
    if (!icon_) return Status::failure("the tray icon is gone");
    icon_->set_tooltip(text);
    return Status::success();
  });
}

Status TrayIconHandle::notify(const Notification& notification) {
  return run_on_loop_thread([&] {
    if (!icon_) return Status::failure("the tray icon is gone");
    if (!icon_->notify(notification)) return Status::failure("the notification area refused the balloon");
    return Status::success();
  });
}

}  // namespace orvane::desktop::win32
