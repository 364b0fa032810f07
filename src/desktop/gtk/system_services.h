// What the GTK backend gives granted bridge operations: the system's URL
// handler and the toolkit's versions.
#pragma once

#include <string>

#include "desktop/bridge/bridge.h"

namespace orvane::desktop::gtk {

// Opens `url` with the handler the desktop has for its scheme, started
// directly (no shell); false when there is none or it could not be started.
bool open_with_default_handler(const std::string& url);

// "WebKitGTK <version>, GTK <version>" of the libraries this process runs with.
std::string facility_version();

// The services above, as the bridge takes them.
bridge::Services system_services();

}  // namespace orvane::desktop::gtk
