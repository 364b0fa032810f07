// Window sizes and places in the physical pixels of a monitor.
#pragma once

#include <windows.h>

namespace orvane::desktop::win32 {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The physical size of `logical` (pixels at 96 DPI) on a monitor of `dpi`, rounded.
PixelSize physical_size(PixelSize logical, UINT dpi);

// Where a window of `outer` size sits centred in `work_area`; a window larger
// than the area starts at its top or left edge, so that its title bar stays reachable.
POINT centred_origin(const RECT& work_area, PixelSize outer);

// The outer size of a window whose client area is `client`, with the frame
// that `style` and `extended_style` draw at `dpi`.
PixelSize outer_size(PixelSize client, DWORD style, DWORD extended_style, UINT dpi);

}  // namespace orvane::desktop::win32
