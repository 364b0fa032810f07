// The tray icon's pixels in the forms the notification areas and services take.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "desktop/app_config.h"

namespace orvane::desktop::gtk::tray {

// Why `icon` cannot be shown, or empty when it can (a size of 0 means "no image").
std::string icon_problem(const Icon& icon);

// The icons as a StatusNotifierItem pixmap list `a(iiay)`, one entry each in
// order: ARGB32 pixels in network byte order; icons of size 0 or with
// mismatched pixels are left out. A new floating variant.
GVariant* icon_pixmap_list(const std::vector<Icon>& icons);

// `icon` as a notification's image-data hint `(iiibiiay)`: width, height, row
// stride, alpha, bits per sample, channels and the RGBA rows. A new floating
// variant; null for an icon of size 0 or with mismatched pixels.
GVariant* notification_image(const Icon& icon);

}  // namespace orvane::desktop::gtk::tray
