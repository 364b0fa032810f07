// What the Win32 backend gives granted bridge operations: the system's
// handler for a URL, and the facility's version.
#pragma once

#include <functional>
#include <string>

#include "desktop/bridge/bridge.h"

namespace orvane::desktop::win32 {

// Opens `url` with the program Windows has for its scheme, without a command
// interpreter in between; false when there is none or it could not start.
bool open_with_default_handler(const std::string& url);

// The services above, as the bridge takes them.
bridge::Services system_services();

// Runs `serve` in a COM apartment of the calling thread: opening a URL may go
// through shell extensions, which need COM on the thread that opens it.
void in_com_apartment(const std::function<void()>& serve);

}  // namespace orvane::desktop::win32
