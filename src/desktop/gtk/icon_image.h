// The window icon as GTK takes it.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "desktop/app_config.h"

namespace orvane::desktop::gtk {

// A new pixbuf holding a copy of the icon's pixels (owned by the caller), or
// null when the icon is empty or its pixel count does not match its size.
GdkPixbuf* pixbuf_from_icon(const Icon& icon);

}  // namespace orvane::desktop::gtk
