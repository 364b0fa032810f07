/*
 * Does the size and position arithmetic for windows, in plain functions that keep no state.
 */
#include "desktop/win32/window_geometry.h"

namespace orvane::desktop::win32 {
namespace {

constexpr UINT LOGICAL_DPI = USER_DEFAULT_SCREEN_DPI;

int centred_start(LONG low, LONG high, int length) {
  // In an area from 100 to 1100, a length of 600 starts at 300; one of 1000 or more starts at 100.
  const LONG room = high - low;
  return static_cast<int>(length >= room ? low : low + (room - length) / 2);
}

}  // namespace

PixelSize physical_size(PixelSize logical, UINT dpi) {
  // MulDiv rounds to the nearest integer: 101 at 144 DPI is 151.5 and gives 152.
  return {::MulDiv(logical.width, static_cast<int>(dpi), LOGICAL_DPI),
          ::MulDiv(logical.height, static_cast<int>(dpi), LOGICAL_DPI)};
}

POINT centred_origin(const RECT& work_area, PixelSize outer) {
  return {centred_start(work_area.left, work_area.right, outer.width),
          centred_start(work_area.top, work_area.bottom, outer.height)};
}

PixelSize outer_size(PixelSize client, DWORD style, DWORD extended_style, UINT dpi) {
  RECT frame{0, 0, client.width, client.height};
  // A failure leaves the client size, which is still a usable window.
  ::AdjustWindowRectExForDpi(&frame, style, FALSE, extended_style, dpi);
  // The adjusted left and top can be negative, so the size is the difference between edges.
  return {frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace orvane::desktop::win32
