// The tray icon's pixels in the forms the notification areas take.
#pragma once

#include <glib.h>

#include <string>

#include "desktop/app_config.h"

namespace orvane::desktop::gtk::tray {

// Why `icon` cannot be shown, or empty when it can (a size of 0 means "no image").
std::string icon_problem(const Icon& icon);

// The icon as a StatusNotifierItem pixmap list `a(iiay)`: ARGB32 pixels in network
// byte order; an empty list for an icon of size 0. A new floating variant.
GVariant* icon_pixmap_list(const Icon& icon);

}  // namespace orvane::desktop::gtk::tray
