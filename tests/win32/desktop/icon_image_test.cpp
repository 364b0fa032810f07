// The RGBA icon as Windows draws it: the same pixels, the same transparency;
// and the program's own icon resource at the small-icon size of each scale
// (this test program carries the Shell's icon group, see test_icon.rc).
#include "desktop/win32/icon_image.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

namespace orvane::desktop::win32 {
namespace {

// The icon's colour pixels as 32-bit BGRA words, top row first.
std::vector<std::uint32_t> pixels_of(HICON icon, int size) {
  ICONINFO info{};
  ::GetIconInfo(icon, &info);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(size * size));
  HDC screen = ::GetDC(nullptr);
  ::GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &format, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return pixels;
}

TEST(IconImage, KeepsEachPixelsColourAndAlpha) {
  Icon icon{.size = 16, .rgba = std::vector<std::uint8_t>(16 * 16 * 4, 0)};
  const std::uint8_t first[] = {0x11, 0x22, 0x33, 0xFF};  // opaque, red 0x11
  const std::uint8_t last[] = {0xAA, 0xBB, 0xCC, 0x80};   // half transparent
  std::copy(std::begin(first), std::end(first), icon.rgba.begin());
  std::copy(std::begin(last), std::end(last), icon.rgba.end() - 4);
  HICON made = icon_from_rgba(icon);
  ASSERT_NE(made, nullptr);
  const auto pixels = pixels_of(made, 16);
  ::DestroyIcon(made);
  EXPECT_EQ(pixels.front(), 0xFF112233u);  // alpha, red, green, blue
  EXPECT_EQ(pixels.back(), 0x80AABBCCu);
  EXPECT_EQ(pixels[1], 0x00000000u);
}

TEST(IconImage, AnEmptyOrMismatchedIconMakesNone) {
  EXPECT_EQ(icon_from_rgba({}), nullptr);
  EXPECT_EQ(icon_from_rgba({.size = 16, .rgba = std::vector<std::uint8_t>(16 * 16 * 4 - 1, 0)}), nullptr);
  EXPECT_EQ(icon_from_rgba({.size = -4, .rgba = std::vector<std::uint8_t>(64, 0)}), nullptr);
}

int width_of(HICON icon) {
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) return 0;
  BITMAP colour{};
  ::GetObjectW(info.hbmColor, sizeof colour, &colour);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return colour.bmWidth;
}

TEST(ProgramSmallIcon, IsTheSystemsSmallIconSizeForEachScale) {
  struct Case {
    UINT dpi;
    int size;
  };
  for (const auto [dpi, size] : {Case{96, 16}, Case{120, 20}, Case{144, 24}, Case{192, 32}}) {
    ASSERT_EQ(::GetSystemMetricsForDpi(SM_CXSMICON, dpi), size) << dpi;
    HICON icon = program_small_icon(dpi);
    ASSERT_NE(icon, nullptr) << dpi;
    EXPECT_EQ(width_of(icon), size) << dpi;
    const auto pixels = pixels_of(icon, size);
    ::DestroyIcon(icon);
    // The picture, not a blank: its corner is clear and its middle opaque.
    EXPECT_EQ(pixels.front() >> 24, 0u) << dpi;
    EXPECT_EQ(pixels[static_cast<size_t>(size / 2 * size + size / 2)] >> 24, 0xFFu) << dpi;
  }
}

}  // namespace
}  // namespace orvane::desktop::win32
