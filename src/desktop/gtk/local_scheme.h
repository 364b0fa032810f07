// The application's local content, served by the web context under its own URL scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "desktop/app_config.h"
#include "desktop/status.h"

namespace orvane::desktop::gtk {

// Serves `content.files` at <scheme>://localhost/<path> (the root gives
// index.html), 404 for everything else, and makes the scheme secure.
// Nothing to serve without a scheme; fails for a scheme that is malformed or
// belongs to the web itself.
Status serve_local_content(WebKitWebContext* context, const LocalContent& content);

// The MIME type for a file name, from its extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace orvane::desktop::gtk
