// The tray's own connection to the session bus. Private, so that each icon of
// the process can export the fixed object paths, and so that a bus going away
// does not end the process as the shared connection would.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "desktop/status.h"

namespace orvane::desktop::gtk::tray {

struct SessionBus {
  // Connects; the cause when there is no session bus.
  static Result<std::unique_ptr<SessionBus>> connect();
  ~SessionBus();  // closing the connection releases its names

  // Makes this connection the primary owner of `name`, at once or not at all.
  Status own_name(const std::string& name) const;

  GDBusConnection* connection = nullptr;
};

}  // namespace orvane::desktop::gtk::tray
