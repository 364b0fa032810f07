// The application's RGBA icon as Windows draws it.
#pragma once

#include <windows.h>

#include "desktop/app_config.h"

namespace orvane::desktop::win32 {

// A new icon (owned by the caller, freed with DestroyIcon) holding the
// icon's pixels with their transparency; null when the icon is empty or its
// pixel count does not match its size.
HICON icon_from_rgba(const Icon& icon);

// The program's application icon (its icon resource 1) at the system's small
// icon size for `dpi`, scaled down from a larger image where the resource has
// none of that size; a new icon owned by the caller, or null when the program
// has no such resource.
HICON program_small_icon(UINT dpi);

}  // namespace orvane::desktop::win32
