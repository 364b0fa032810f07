#include "desktop/win32/icon_image.h"

#include <vector>

namespace orvane::desktop::win32 {
namespace {

bool is_well_formed(const Icon& icon) {
  return icon.size > 0 && icon.size <= 256 &&
         icon.rgba.size() == static_cast<size_t>(icon.size) * static_cast<size_t>(icon.size) * 4;
}

// A top-down 32-bit colour bitmap with the icon's pixels, reordered from RGBA to BGRA.
HBITMAP colour_bitmap(const Icon& icon) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = icon.size;
  header.bV5Height = -icon.size;  // negative: the first row is the top one
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap =
      ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (bitmap == nullptr) return nullptr;
  auto* pixels = static_cast<unsigned char*>(bits);
  for (size_t at = 0; at < icon.rgba.size(); at += 4) {
    pixels[at + 0] = icon.rgba[at + 2];
    pixels[at + 1] = icon.rgba[at + 1];
    pixels[at + 2] = icon.rgba[at + 0];
    pixels[at + 3] = icon.rgba[at + 3];
  }
  return bitmap;
}

}  // namespace

HICON icon_from_rgba(const Icon& icon) {
  if (!is_well_formed(icon)) return nullptr;
  HBITMAP colour = colour_bitmap(icon);
  // An all-zero mask (rows of whole 16-bit words): with an alpha channel in
  // the colour bitmap, the alpha alone decides.
  const std::vector<unsigned char> clear(static_cast<size_t>((icon.size + 15) / 16 * 2 * icon.size), 0);
  HBITMAP mask = ::CreateBitmap(icon.size, icon.size, 1, 1, clear.data());
  HICON result = nullptr;
  if (colour != nullptr && mask != nullptr) {
    ICONINFO info{TRUE, 0, 0, mask, colour};
    result = ::CreateIconIndirect(&info);
  }
  // The icon keeps copies of both bitmaps.
  if (colour != nullptr) ::DeleteObject(colour);
  if (mask != nullptr) ::DeleteObject(mask);
  return result;
}

HICON program_small_icon(UINT dpi) {
  const int width = ::GetSystemMetricsForDpi(SM_CXSMICON, dpi);
  const int height = ::GetSystemMetricsForDpi(SM_CYSMICON, dpi);
  const HINSTANCE program = ::GetModuleHandleW(nullptr);
  HICON icon = nullptr;
  // Scaling down from the next larger image stays sharp where stretching a
  // smaller one would blur. It lives in the common controls, looked up by name:
  // MinGW's import library lacks it.
  using ScaleDown = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
  static const auto scale_down = reinterpret_cast<ScaleDown>(
      reinterpret_cast<void*>(::GetProcAddress(::LoadLibraryW(L"comctl32.dll"), "LoadIconWithScaleDown")));
  if (scale_down != nullptr && SUCCEEDED(scale_down(program, MAKEINTRESOURCEW(1), width, height, &icon))) return icon;
  // Without it, the system picks the nearest image and stretches it.
  return static_cast<HICON>(::LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
}

}  // namespace orvane::desktop::win32
