// What the Shell's own web content may ask of the application through the page bridge.
#pragma once

#include "desktop/app_config.h"

namespace orvane {

// The Shell's grants: 94 read-mostly operations in ten modules for the main
// window, and URLs to open limited to mail, telephone and web addresses. None
// shows, hides, moves, resizes or closes a window, quits, or reaches the Engine.
desktop::Grants shell_grants();

}  // namespace orvane
