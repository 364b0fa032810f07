// The application's RGBA icon as Windows draws it.
#pragma once

#include <windows.h>

#include "desktop/app_config.h"

namespace orvane::desktop::win32 {

// A new icon (owned by the caller, freed with DestroyIcon) holding the
// icon's pixels with their transparency; null when the icon is empty or its
// pixel count does not match its size.
HICON icon_from_rgba(const Icon& icon);

}  // namespace orvane::desktop::win32
