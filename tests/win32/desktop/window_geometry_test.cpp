// Sizes and places of windows, in the physical pixels of a monitor.
#include "desktop/win32/window_geometry.h"

#include <gtest/gtest.h>

namespace orvane::desktop::win32 {
namespace {

// Checks the arithmetic that sizes and places a window: scaling by DPI, centring in a work area
// and adding the frame around the content. Sizes scale by dpi / 96, so 1400 x 900 at 120 gives
// 1750 x 1125.
TEST(PhysicalSize, ScalesLogicalPixelsByTheMonitorsDpi) {
  struct Case {
    UINT dpi;
    PixelSize expected;
  };
  const Case cases[] = {
      {96, {1400, 900}},    // 100 %
      {120, {1750, 1125}},  // 125 %
      {144, {2100, 1350}},  // 150 %: the content area the window opens with
      {192, {2800, 1800}},  // 200 %
  };
  for (const auto& c : cases) EXPECT_EQ(physical_size({1400, 900}, c.dpi), c.expected) << c.dpi;
}

// Cutting off the fraction would pass the first line but give 1534 and 1048 in the second.
TEST(PhysicalSize, RoundsToTheNearestPixel) {
  EXPECT_EQ(physical_size({1025, 701}, 120), (PixelSize{1281, 876}));   // 1281.25, 876.25
  EXPECT_EQ(physical_size({1023, 699}, 144), (PixelSize{1535, 1049}));  // 1534.5 rounds up, 1048.5 too
}

TEST(CentredOrigin, CentresInTheWorkAreaAndKeepsTheTitleBarReachable) {
  struct Case {
    const char* name;
    RECT work_area;
    PixelSize outer;
    POINT expected;
  };
  // The first row gives (1920 - 1416) / 2 = 252 and 50.5, cut to 50. A negative margin is clamped
  // to the area's own corner, not to zero: 100 - 196 becomes 100.
  const Case cases[] = {
      {"fits", {0, 0, 1920, 1040}, {1416, 939}, {252, 50}},
      {"second monitor left of the first", {-1920, 0, 0, 1080}, {1000, 600}, {-1460, 240}},
      {"taller than the area", {0, 0, 1920, 1040}, {1416, 1400}, {252, 0}},
      {"wider and taller than the area", {100, 50, 1124, 818}, {1416, 939}, {100, 50}},
      {"exactly the area", {0, 0, 800, 600}, {800, 600}, {0, 0}},
  };
  for (const auto& c : cases) {
    const POINT origin = centred_origin(c.work_area, c.outer);
    EXPECT_EQ(origin.x, c.expected.x) << c.name;
    EXPECT_EQ(origin.y, c.expected.y) << c.name;
  }
}

TEST(OuterSize, AddsTheFrameAroundTheClientArea) {
  const PixelSize outer = outer_size({1400, 900}, WS_OVERLAPPEDWINDOW, 0, 96);
  EXPECT_GT(outer.width, 1400);
  // Greater than the sum less one means at least a full caption above the content.
  EXPECT_GT(outer.height, 900 + ::GetSystemMetrics(SM_CYCAPTION) - 1);
}

}  // namespace
}  // namespace orvane::desktop::win32
