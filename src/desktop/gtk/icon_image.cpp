/*
 * Turns an icon's raw RGBA bytes into a pixbuf once their count fits its size.
 */
#include "desktop/gtk/icon_image.h"

namespace orvane::desktop::gtk {

GdkPixbuf* pixbuf_from_icon(const Icon& icon) {
  constexpr int max_size = 4096;  // keeps size * size * 4 far from overflow
  if (icon.size <= 0 || icon.size > max_size) return nullptr;
  const auto row_bytes = static_cast<std::size_t>(icon.size) * 4;
  // A 16-pixel icon has rows of 64 bytes and needs exactly 1024; with fewer, the pixbuf's rows
  // would run past the data.
  if (icon.rgba.size() != row_bytes * static_cast<std::size_t>(icon.size)) return nullptr;
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.size, icon.size, static_cast<int>(row_bytes));
  g_bytes_unref(pixels);
  return pixbuf;
}

}  // namespace orvane::desktop::gtk
